/*
 * Asks the ODBC driver manager for its data source names, the path of its odbc.ini and single
 * values from that file. ListDataSources walks the names on an environment handle of its own and
 * turns a failure into diagnostic lines instead of throwing. The two other functions go through
 * the installer library and need no handle. Text crosses between the manager's UTF-8 bytes and
 * UTF-16 through CString.
 */
#include "platform/data/odbc_data_sources.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdio>

#include "platform/core/cstring.h"

// The driver manager's own answer to where its data source files are, which its `odbcinst -j`
// prints; its public headers do not declare it.
extern "C" BOOL _odbcinst_UserINI(char* path, BOOL verify);  // verify 0: the name alone
extern "C" BOOL _odbcinst_SystemINI(char* path, BOOL verify);

namespace pelmaris::data {
namespace {

constexpr SQLSMALLINT kNameChars = 400;
constexpr SQLSMALLINT kMessageChars = 1024;

std::u16string FromUtf8(const char* text) { return CString(std::string(text)).Str(); }

std::vector<std::u16string> Diagnostics(SQLHENV env) {
  std::vector<std::u16string> lines;
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR message[kMessageChars] = {};
  SQLSMALLINT length = 0;
  // Diagnostic records are numbered from 1; the call stops succeeding once the number passes the
  // last one.
  for (SQLSMALLINT record = 1;
       SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_ENV, env, record, state, &native, message, kMessageChars, &length));
       ++record) {
    CString line;
    line.Format(u"SQLSTATE %s, Native Error %d: %s", CString(std::string(reinterpret_cast<char*>(state))),
                static_cast<int>(native), CString(std::string(reinterpret_cast<char*>(message))));
    lines.push_back(line.Str());
  }
  return lines;
}

}  // namespace

DataSourceList ListDataSources(bool system, size_t limit) {
  DataSourceList list;
  SQLHENV env = SQL_NULL_HENV;
  // Without an environment there is no handle to ask for diagnostics, so this failure gives a list
  // with both parts empty.
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return list;
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  // The first call picks the system or user list; SQL_FETCH_NEXT then goes on within that same
  // list.
  SQLUSMALLINT direction = system ? SQL_FETCH_FIRST_SYSTEM : SQL_FETCH_FIRST_USER;
  SQLCHAR name[kNameChars + 1] = {};
  SQLCHAR description[kNameChars + 1] = {};
  SQLSMALLINT name_length = 0;
  SQLSMALLINT description_length = 0;
  SQLRETURN rc;
  while (SQL_SUCCEEDED(rc = SQLDataSources(env, direction, name, kNameChars, &name_length, description, kNameChars,
                                           &description_length))) {
    // Names beyond the limit are still fetched but not kept, so the loop ends on the manager's own
    // code and a late failure is still reported.
    if (list.entries.size() < limit) {
      list.entries.push_back({FromUtf8(reinterpret_cast<char*>(name)), FromUtf8(reinterpret_cast<char*>(description))});
    }
    direction = SQL_FETCH_NEXT;
  }
  // Must come before the handle is freed, because the records belong to it.
  if (rc != SQL_NO_DATA) list.diagnostics = Diagnostics(env);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return list;
}

std::string DataSourceFile(bool system) {
  char path[FILENAME_MAX + 1] = {};  // the driver manager's own limit, and room for the NUL
  if (system) {
    _odbcinst_SystemINI(path, 0);
  } else {
    _odbcinst_UserINI(path, 0);
  }
  return path;
}

std::u16string ReadDataSourceValue(bool system, const std::u16string& data_source, const std::u16string& key) {
  SQLSetConfigMode(system ? ODBC_SYSTEM_DSN : ODBC_USER_DSN);
  char value[kMessageChars] = {};
  SQLGetPrivateProfileString(CString(data_source).ToUtf8().c_str(), CString(key).ToUtf8().c_str(), "", value,
                             sizeof value, "odbc.ini");
  // The mode outlasts this call and would narrow later lookups to one odbc.ini, so it goes back to
  // searching both.
  SQLSetConfigMode(ODBC_BOTH_DSN);
  return FromUtf8(value);
}

}  // namespace pelmaris::data

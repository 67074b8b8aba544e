#include "designer/model/SourceDialect.h"

#include <map>
#include <mutex>

#include "designer/model/MoveableDate.h"
#include "designer/model/Query.h"
#include "designer/model/Table.h"
#include "platform/core/exceptions.h"
#include "platform/data/connection.h"
#include "platform/data/connection_string.h"

namespace {

constexpr int kMySqlDateStyle = 1;       // STR_TO_DATE('mm/dd/yyyy','%m/%d/%Y')
constexpr int kPostgreSqlDateStyle = 2;  // TO_DATE('mm/dd/yyyy','MM/DD/YYYY')
constexpr int kFileDateStyle = 6;        // DATESERIAL(yyyy,m,d)

bool Holds(const std::u16string& text, std::u16string_view word) { return text.find(word) != std::u16string::npos; }

// Lower-case words naming a server or its driver.
SourceDialect DialectOfNames(const std::u16string& names) {
  if (Holds(names, u"mysql") || Holds(names, u"mariadb")) return SourceDialect::kMySql;
  if (Holds(names, u"postgres") || Holds(names, u"psqlodbc")) return SourceDialect::kPostgreSql;
  if (Holds(names, u"sqlite")) return SourceDialect::kSqlite;
  return SourceDialect::kOther;
}

SourceDialect GuessedDialect(const CTable& table) {
  std::u16string names;
  try {
    const auto settings = pelmaris::data::ConnectionString::Parse(table.m_strConnectionString.Str());
    names = pelmaris::data::ToLowerAscii(settings.GetOr(u"Provider") + u";" + settings.GetOr(u"Driver"));
  } catch (const _com_error&) {
    // A connection string the data layer refuses never reaches a server: nothing to tell.
  }
  const SourceDialect dialect = DialectOfNames(names);
  if (dialect == SourceDialect::kOther && table.m_nDateStyle == kMySqlDateStyle) return SourceDialect::kMySql;
  return dialect;
}

// Server names drivers gave this session, by connection string.
struct AskedServers {
  std::mutex mutex;
  std::map<std::u16string, std::u16string> names;
};

AskedServers& Asked() {
  static AskedServers asked;
  return asked;
}

std::u16string AskedServerName(const CString& connection_string) {
  AskedServers& asked = Asked();
  std::lock_guard lock(asked.mutex);
  const auto found = asked.names.find(connection_string.Str());
  return found == asked.names.end() ? std::u16string() : found->second;
}

void AskServerName(const CString& connection_string) {
  if (!AskedServerName(connection_string).empty()) return;
  std::u16string name;
  try {
    pelmaris::data::Connection connection;
    connection.Open(connection_string);
    name = connection.Session().Server().dbms_name;
  } catch (const _com_error&) {
    // Unknown it stays; the build or preview meets the same failure when it connects and
    // reports it there.
    return;
  }
  if (name.empty()) return;
  AskedServers& asked = Asked();
  std::lock_guard lock(asked.mutex);
  asked.names[connection_string.Str()] = name;
}

bool HasCriteria(const CQuery& query) {
  if (!query.m_criterias.IsEmpty()) return true;
  for (const auto& relation : query.m_arrRelations) {
    if (!relation->m_criterias.IsEmpty()) return true;
  }
  return false;
}

}  // namespace

SourceDialect GetSourceDialect(const CTable& table) {
  if (table.m_nSourceKind != kSourceDatabase) return SourceDialect::kFile;
  std::u16string name = table.m_strDbmsName.Str();
  if (name.empty()) name = AskedServerName(table.m_strConnectionString);
  if (name.empty()) return GuessedDialect(table);
  return DialectOfNames(pelmaris::data::ToLowerAscii(name));
}

void RecordSourceDialect(CTable& table, pelmaris::data::Connection& connection) {
  if (table.m_nSourceKind != kSourceDatabase) return;
  table.m_strDbmsName = CString(connection.Session().Server().dbms_name);
}

void AskSourceDialects(const CQuery& query) {
  if (!HasCriteria(query)) return;
  for (const auto& table : query.m_arrTables) {
    if (table->m_nSourceKind == kSourceDatabase && table->m_strDbmsName.IsEmpty()) {
      AskServerName(table->m_strConnectionString);
    }
  }
}

CString FormatTableDateLiteral(const CTable& table, const COleDateTime& date, bool range_end) {
  int style = table.m_nDateStyle;
  if (style == 0) {
    switch (GetSourceDialect(table)) {
      case SourceDialect::kFile: style = kFileDateStyle; break;
      case SourceDialect::kMySql: style = kMySqlDateStyle; break;
      case SourceDialect::kPostgreSql: style = kPostgreSqlDateStyle; break;
      case SourceDialect::kSqlite: return FormatSqliteDateLiteral(date, range_end);
      case SourceDialect::kOther: break;
    }
  }
  return FormatSqlDateLiteral(style, date);
}

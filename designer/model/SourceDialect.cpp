#include "designer/model/SourceDialect.h"

#include "designer/model/Table.h"
#include "platform/core/exceptions.h"
#include "platform/data/connection.h"
#include "platform/data/connection_string.h"

namespace {

constexpr int kMySqlDateStyle = 1;  // STR_TO_DATE('mm/dd/yyyy','%m/%d/%Y')

bool Holds(const std::u16string& text, std::u16string_view word) { return text.find(word) != std::u16string::npos; }

// Lower-case words naming a server or its driver.
SourceDialect DialectOfNames(const std::u16string& names) {
  if (Holds(names, u"mysql") || Holds(names, u"mariadb")) return SourceDialect::kMySql;
  if (Holds(names, u"postgres") || Holds(names, u"psqlodbc")) return SourceDialect::kPostgreSql;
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

}  // namespace

SourceDialect GetSourceDialect(const CTable& table) {
  if (table.m_nSourceKind != kSourceDatabase) return SourceDialect::kFile;
  if (table.m_strDbmsName.IsEmpty()) return GuessedDialect(table);
  return DialectOfNames(pelmaris::data::ToLowerAscii(table.m_strDbmsName.Str()));
}

void RecordSourceDialect(CTable& table, pelmaris::data::Connection& connection) {
  if (table.m_nSourceKind != kSourceDatabase) return;
  table.m_strDbmsName = CString(connection.Session().Server().dbms_name);
}

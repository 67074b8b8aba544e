#include "designer/model/SourceDialect.h"

#include "designer/model/Table.h"
#include "platform/core/exceptions.h"
#include "platform/data/connection_string.h"

namespace {

constexpr int kMySqlDateStyle = 1;  // STR_TO_DATE('mm/dd/yyyy','%m/%d/%Y')

bool Holds(const std::u16string& text, std::u16string_view word) { return text.find(word) != std::u16string::npos; }

}  // namespace

SourceDialect GetSourceDialect(const CTable& table) {
  if (table.m_nSourceKind != kSourceDatabase) return SourceDialect::kFile;
  std::u16string names;
  try {
    const auto settings = pelmaris::data::ConnectionString::Parse(table.m_strConnectionString.Str());
    names = pelmaris::data::ToLowerAscii(settings.GetOr(u"Provider") + u";" + settings.GetOr(u"Driver"));
  } catch (const _com_error&) {
    // A connection string the data layer refuses never reaches a server: nothing to tell.
  }
  if (Holds(names, u"mysql") || Holds(names, u"mariadb")) return SourceDialect::kMySql;
  if (Holds(names, u"postgres") || Holds(names, u"psqlodbc")) return SourceDialect::kPostgreSql;
  if (table.m_nDateStyle == kMySqlDateStyle) return SourceDialect::kMySql;
  return SourceDialect::kOther;
}

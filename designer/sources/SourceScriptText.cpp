#include "designer/sources/SourceScriptText.h"

#include "designer/model/Criteria.h"
#include "designer/model/SchemaIni.h"
#include "platform/core/text_escape.h"

using pelmaris::core::QuotedLiteral;

namespace {

constexpr const char16_t* kPathPlaceholder = u"###PATH###";

bool IsOnTable(const CCriteria& criterion, const CTable& table) {
  return criterion.m_pField && criterion.m_pField->m_pTable == &table;
}

}  // namespace

std::optional<CTextFileSource> FirstTextFile(const CTable& table) {
  if (table.m_nSourceKind != kSourceTextFiles || table.m_arrSourceFiles.IsEmpty()) return std::nullopt;
  const CString& path = table.m_arrSourceFiles[0];
  const int slash = path.ReverseFind(u'/');
  if (slash < 0) return std::nullopt;
  return CTextFileSource{path.Left(slash), path.Mid(slash + 1)};
}

CString ConnectionLiteral(const CTable& table) {
  if (table.m_nSourceKind != kSourceTextFiles) return QuotedLiteral(table.m_strConnectionString);
  CString connection = table.m_strConnectionString;
  if (const auto text_file = FirstTextFile(table)) {
    connection.Replace(kPathPlaceholder, QuotedLiteral(text_file->folder));
  }
  return u"\"" + connection + u"\"";
}

void AppendOpenTableConnection(const CTable& table, CStringArray& lines) {
  lines.Add(u"Dim fso");
  lines.Add(u"Set fso = CreateObject(\"Scripting.Filesystemobject\")");
  lines.Add(u"Dim oConn");
  lines.Add(u"Set oConn = CreateObject(\"ADODB.Connection\")");
  if (const auto text_file = FirstTextFile(table)) {
    AppendSchemaIniScript(u"", &table, lines, QuotedLiteral(text_file->folder), QuotedLiteral(text_file->file_name));
  }
  lines.Add(u"oConn.Open " + ConnectionLiteral(table));
}

CString FilterTextOnTable(const CQuery& query, const CTable& table) {
  CString filter;
  for (int group = 1;; ++group) {
    CString conditions;
    for (const auto& criterion : query.m_criterias) {
      if (criterion->m_nGroup != group || !IsOnTable(*criterion, table)) continue;
      if (!conditions.IsEmpty()) conditions += u" AND ";
      conditions += criterion->GetSqlCondition();
    }
    if (conditions.IsEmpty()) return filter;
    if (group > 1) filter += u" OR";
    filter += u" (" + conditions + u")";
  }
}

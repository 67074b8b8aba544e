/*
 * Builds VBScript lines that open a table's ADO connection, run a statement and close it again,
 * and the filter text for one table. The line builders belong together in the order open, execute,
 * close: the first may leave a For Each loop open, the second uses its oConn and filename, and the
 * last writes the matching Next. Each branches on the table's source kind, so all three need the
 * same table.
 */
#include "designer/sources/SourceScriptText.h"

#include "designer/model/Criteria.h"
#include "designer/model/SchemaIni.h"
#include "designer/model/SourceDialect.h"
#include "designer/model/SourceFileList.h"
#include "designer/model/TarnwickDoc.h"
#include "platform/core/text_escape.h"

using pelmaris::core::QuotedLiteral;

namespace {

constexpr const char16_t* kPathPlaceholder = u"###PATH###";

bool IsTextTable(const CTable& table) { return table.m_nSourceKind == kSourceTextFiles; }

bool IsOnTable(const CCriteria& criterion, const CTable& table) {
  return criterion.m_pField && criterion.m_pField->m_pTable == &table;
}

}  // namespace

CString QuotedSourceName(const CTable& table) {
  if (IsTextTable(table)) return u"[" + CString(kTextFileNamePlaceholder) + u"]";
  return CTarnwickDoc::QuoteTableName(table.m_nQuoteStyle, table.GetSourceSchemaName(), table.GetSourceTableName());
}

void AppendOpenTableConnection(const CTable& table, CStringArray& lines) {
  lines.Add(u"Dim fso");
  lines.Add(u"Set fso = CreateObject(\"Scripting.Filesystemobject\")");
  lines.Add(u"Dim oConn");
  if (!IsTextTable(table)) {
    lines.Add(u"Set oConn = CreateObject(\"ADODB.Connection\")");
    lines.Add(u"oConn.Open " + QuotedLiteral(table.m_strConnectionString));
    return;
  }
  CString files;
  for (const CString& file : ExpandSourceFileList(table.m_arrSourceFiles)) {
    if (!files.IsEmpty()) files += u",";
    files += QuotedLiteral(file);
  }
  lines.Add(u"Dim file, pos, path, filename");
  lines.Add(u"For Each file In Array(" + files + u")");
  // These script lines split each file at its last "/": for "/d/a.csv" pos is 3, path "/d" and
  // filename "a.csv".
  lines.Add(u"pos=InStrRev(file,\"/\")");
  lines.Add(u"path=Left(file,pos-1)");
  lines.Add(u"filename=Mid(file,pos+1)");
  lines.Add(u"Set oConn = CreateObject(\"ADODB.Connection\")");
  AppendSchemaIniScript(u"", &table, lines, u"path", u"filename");
  // The stored connection string is a script fragment with its own quoting around the
  // folder placeholder.
  CString connection = table.m_strConnectionString;
  // The placeholder gives way to the name of the script variable, not to a folder, so the value is
  // taken afresh for each file of the loop.
  connection.Replace(kPathPlaceholder, u"path");
  lines.Add(u"oConn.Open \"" + connection + u"\"");
}

CString ExecuteStatementLine(const CTable& table, const CString& sql) {
  // Quoting has to come first, because the quotes inserted below must end and reopen the script
  // literal: "[###FILENAME###]" becomes "[" & Replace(...) & "]".
  CString statement = QuotedLiteral(sql);
  // Between brackets a "]" of the file name is doubled.
  if (IsTextTable(table)) statement.Replace(kTextFileNamePlaceholder, u"\" & Replace(filename,\"]\",\"]]\") & \"");
  return u"Set oRs = oConn.Execute(" + statement + u")";
}

void AppendCloseTableConnection(const CTable& table, CStringArray& lines, const CString& enough) {
  lines.Add(u"oRs.Close");
  lines.Add(u"oConn.Close");
  if (!IsTextTable(table)) return;
  // The exit test follows both Close lines, so leaving the loop early leaves neither oRs nor oConn
  // open. Other tables have no loop, and enough is ignored for them.
  if (!enough.IsEmpty()) lines.Add(u"If " + enough + u" Then Exit For");
  lines.Add(u"Next");
}

CString FilterTextOnTable(const CQuery& query, const CTable& table) {
  AskSourceDialects(query);  // the filter is written in the dialect of the table's source
  CString filter;
  for (int group = 1;; ++group) {
    CString conditions;
    for (const auto& criterion : query.m_criterias) {
      if (criterion->m_nGroup != group || !IsOnTable(*criterion, table)) continue;
      if (!conditions.IsEmpty()) conditions += u" AND ";
      conditions += criterion->GetSqlCondition();
    }
    // The first group without a condition on this table ends the otherwise endless loop, so with
    // conditions in groups 1, 2 and 4 the last one is not reached.
    if (conditions.IsEmpty()) return filter;
    if (group > 1) filter += u" OR";
    filter += u" (" + conditions + u")";
  }
}

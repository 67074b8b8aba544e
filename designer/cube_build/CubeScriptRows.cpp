// The rows of each query: open its source, run its statement (with a fallback notation where
// the source may want it), and write one line of cube.txt per row.
#include "designer/cube_build/CubeScriptGenerator.h"
#include "designer/cube_build/QuerySql.h"
#include "designer/cube_build/ScriptText.h"
#include "designer/model/SchemaIni.h"
#include "designer/model/SourceDialect.h"
#include "designer/model/SourceFileList.h"
#include "platform/core/text_escape.h"

using pelmaris::core::LogValue;
using pelmaris::core::QuotedLiteral;

namespace {

// Marks the file name in the statement of a text source. The script replaces it at run time,
// because one statement serves every file in the list.
constexpr const char16_t* kFileNamePlaceholder = u"###FILENAME###";
constexpr const char16_t* kPathPlaceholder = u"###PATH###";
// Preview rows stop after this many plus one (the test follows the increment).
constexpr int kPreviewRowLimit = 200;

// The query must have at least one table; the callers skip queries without any before they get
// here.
const CTable& FirstTable(const CQuery& query) { return *query.m_arrTables[0]; }

// The first table decides the kind of source for the whole query.
bool IsTextSource(const CQuery& query) { return FirstTable(query).m_nSourceKind == kSourceTextFiles; }

// The files the previews read: patterns are expanded when the script is made.
CString QuotedFileList(const CTable& table) {
  // Stays empty when no file is found; the script then loops over an empty Array() and never
  // enters the body.
  CString list;
  for (const CString& file : ExpandSourceFileList(table.m_arrSourceFiles)) {
    if (!list.IsEmpty()) list += u",";
    list += QuotedLiteral(file);
  }
  return list;
}

// Floating columns may hold NaN or an infinity; exact ones (decimal, numeric, money) a value
// that their type cannot hold, which the data layer reports only when the value is read: inside
// the row's error trap that report would be lost, so these are read once more after it.
bool MayHoldNoNumber(int32_t type) {
  switch (type) {
    case kAdSingle:
    case kAdDouble:
    case kAdCurrency:
    case kAdDecimal:
    case kAdNumeric:
    case kAdVarNumeric:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Writes all queries in a build but a single one in preview mode. The count is set to zero once,
// so in a build it runs on from query to query and the total covers them all.
void CCubeScriptGenerator::AppendQueries(CStringArray& lines, const CubeDefinition& definition) {
  lines.Add(u"");
  lines.Add(u"count=0");
  lines.Add(u"");
  if (m_bPreview) {
    lines.Add(
        u"oData.WriteLine \"<table width=100% style=\"\"font-family: ms shell dlg; font-size: 10pt\"\" border=0 "
        u"cellspacing=1 cellpadding=2><tr><td><strong>Preview of Cube data</strong>&nbsp;&nbsp;<a "
        u"style=\"\"color:blue\"\" href=\"\"buildcube.htm\"\">build cube</a>&nbsp;&nbsp;<a style=\"\"color:blue\"\" "
        u"href=\"\"refreshcube.htm\"\">refresh preview</a>&nbsp;&nbsp;<a style=\"\"color:blue\"\" "
        u"href=\"\"sqlquery.htm\"\">view sql query</a>&nbsp;&nbsp;<a style=\"\"color:blue\"\" "
        u"href=\"\"hidepreview.htm\"\">hide preview</a></td></tr></table>\"");
    lines.Add(u"oData.WriteLine \"<table style=\"\"font-family: ms shell dlg; font-size: 10pt\"\" border=0 "
              u"cellspacing=1 cellpadding=2>\"");
    // An index out of range falls back to the first query: with three queries, 5 becomes 0. With
    // no queries at all, 0 fails the size test below and the preview table stays empty.
    const int current = m_doc.m_nCurrentQuery >= 0 && m_doc.m_nCurrentQuery < m_doc.m_arrQueries.GetSize()
                            ? m_doc.m_nCurrentQuery
                            : 0;
    if (current < m_doc.m_arrQueries.GetSize()) AppendQueryRows(lines, current, definition);
    lines.Add(u"oData.WriteLine \"</table>\"");
  } else {
    for (int query_idx = 0; query_idx < m_doc.m_arrQueries.GetSize(); ++query_idx) {
      AppendQueryRows(lines, query_idx, definition);
    }
  }
  lines.Add(u"Wscript.Echo \"total: \" & FormatNumber(count,0) & \" rows added\"");
  // The marker is written last, so a preview whose script stopped on an error does not contain it.
  if (m_bPreview) lines.Add(u"oData.WriteLine \"<!--##SUCCESS##-->\"");
  lines.Add(u"oData.Close");
  // Ends the script here, so nothing that follows in it runs for a preview.
  if (m_bPreview) lines.Add(u"WScript.Quit");
  lines.Add(u"");
}

// Puts together one query's part of the script. Within a row the order matters: transformed values
// come before the fields that use them, the fields are written inside an error trap, and the
// checks follow once the trap is off. AppendLoopTail must close what AppendSourceAndLoopHead
// opened, with the same source and flag.
void CCubeScriptGenerator::AppendQueryRows(CStringArray& lines, int query_idx, const CubeDefinition& definition) {
  CQuery& query = *m_doc.m_arrQueries[query_idx];
  lines.Add(u"");
  lines.Add(u"'Query " + InComment(query.m_strName));
  if (m_bPreview) {
    lines.Add(u"oData.WriteLine \"<tr>\"");
    lines.Add(u"oData.WriteLine \"" + definition.dimension_row + u"\"");
    lines.Add(u"oData.WriteLine \"</tr>\"");
    lines.Add(u"oData.WriteLine \"<tr>\"");
    lines.Add(u"oData.WriteLine \"" + definition.level_row + u"\"");
    lines.Add(u"oData.WriteLine \"</tr>\"");
  }
  // The preview headings are already written at this point, so a query without tables still shows
  // its columns.
  if (query.m_arrTables.IsEmpty()) {
    lines.Add(u"'no table");
    return;
  }
  CString suffix;
  suffix.Format(u"_%d", query_idx);
  // Query 0 gets oRs_0 and oConn_0. Each query has a suffix of its own here, so its variables are
  // declared along the way.
  const Source source{suffix, u"oRs" + suffix, true};
  AskSourceDialects(query);  // its filter is written in the dialect of its source
  // The null dimension asks for the whole query, not for the fields of one parent-child dimension.
  // This statement is also the one kept for GetSqlText.
  const bool has_statement = AppendSourceAndLoopHead(lines, query_idx, source, nullptr, m_bPreview, true);
  AppendTransformedValues(lines, query_idx, source.recordset, nullptr);
  if (m_bPreview) lines.Add(u"oData.WriteLine \"<tr>\"");
  // One unreadable field must not end the build. AppendRowValues resets value before each field,
  // so a failed read cannot repeat the value of the field before it.
  lines.Add(u"\t\tOn Error Resume Next");
  AppendRowValues(lines, query_idx, source.recordset);
  lines.Add(u"\t\tOn Error Goto 0");
  AppendRowLengthCheck(lines, query_idx);
  if (!m_bPreview) AppendNumberChecks(lines, query_idx, source.recordset);
  lines.Add(m_bPreview ? u"oData.WriteLine \"</tr>\"" : u"\t\toData.WriteLine");
  // The test comes before the increment, so the first row reports 0 and the next report comes at
  // 500.
  lines.Add(u"\t\tIf (count Mod 500)=0 Then");
  lines.Add(u"\t\t\tWscript.Echo FormatNumber(count,0) & \" rows added\"");
  lines.Add(u"\t\tEnd If");
  lines.Add(u"\t\tcount = count + 1");
  if (m_bPreview) {
    CString limit;
    limit.Format(u"\t\tIf count>%d Then", kPreviewRowLimit);
    lines.Add(limit);
    // Leaves the loop before MoveNext and goes on at the line after Loop, so the recordset and the
    // connection are still closed.
    lines.Add(u"\t\t\tExit Do");
    lines.Add(u"\t\tEnd If");
  }
  AppendLoopTail(lines, query_idx, source, has_statement);
}

// Leaves a Do loop open in the script and, for a text source, a For Each around it; AppendLoopTail
// closes both. The connection is opened inside the For Each, so each file gets its own. The steps
// depend on each other: split the path, describe the file, connect, run the statement, start the
// loop.
bool CCubeScriptGenerator::AppendSourceAndLoopHead(CStringArray& lines, int query_idx, const Source& source,
                                                   const CDimension* dimension, bool quiet, bool keep_sql) {
  CQuery& query = *m_doc.m_arrQueries[query_idx];
  const CTable& table = FirstTable(query);
  const bool text_source = IsTextSource(query);
  const CString& sx = source.suffix;
  if (source.declare) lines.Add(u"");
  if (text_source) {
    if (source.declare) m_declarations.Declare(lines, {u"files" + sx});
    lines.Add(u"files" + sx + u"=Array(" + QuotedFileList(table) + u")");
    lines.Add(u"For each file" + sx + u" in files" + sx);
    if (source.declare) {
      m_declarations.Declare(lines, {u"path" + sx});
      m_declarations.Declare(lines, {u"filename" + sx});
    }
    // Splits at the last "/", which the path must contain. For "C:/data/sales.csv" pos is 8, so
    // the path is "C:/data" and the file name "sales.csv".
    lines.Add(u"pos=InStrRev(file" + sx + u",\"/\")");
    lines.Add(u"path" + sx + u"=Left(file" + sx + u",pos-1)");
    lines.Add(u"filename" + sx + u"=Mid(file" + sx + u",pos+1)");
  }
  lines.Add(u"");
  if (source.declare) m_declarations.Declare(lines, {u"oConn" + sx});
  lines.Add(u"Set oConn" + sx + u" = CreateObject(\"ADODB.Connection\")");
  lines.Add(u"");
  CString connection;
  if (text_source) {
    // The stored text-file connection string is a script fragment with its own quoting
    // around the folder placeholder.
    connection = table.m_strConnectionString;
    // The description is written for the current file of the loop and before the connection is
    // opened, so that the text driver finds it.
    if (!table.m_arrSourceFiles.IsEmpty()) {
      AppendSchemaIniScript(m_declarations, sx, &table, lines, u"path" + sx, u"filename" + sx);
    }
    // Also without files: the loop never runs, but a placeholder left in would not compile.
    connection.Replace(kPathPlaceholder, u"path" + sx);
  } else {
    // This connection string is plain data, so its quotes must be escaped. The text-file string
    // above is already script text, and escaping it would break its splices.
    connection = InLiteral(table.m_strConnectionString);
  }
  lines.Add(u"oConn" + sx + u".Open \"" + connection + u"\"");

  // An empty statement means there is nothing to run. No recordset is then created, and the false
  // result tells AppendLoopTail not to close one.
  CString standard = BuildQuerySql(m_doc, &query, kStandardJoins, quiet, dimension);
  const bool has_statement = !standard.IsEmpty();
  if (has_statement) {
    CString fallback = BuildQuerySql(m_doc, &query, kOldOuterJoins, quiet, dimension);
    if (keep_sql) {
      // The text is stored before it is escaped and before the file name is spliced in, so
      // GetSqlText returns the statement itself and not script code.
      if (!m_strSqlText.IsEmpty()) m_strSqlText += u"\n\n";
      m_strSqlText += standard;
    }
    // Escaping has to come before the placeholder is replaced, or the quotes of the spliced
    // Replace expression would be doubled too and end up as text in the statement.
    standard = InLiteral(standard);
    fallback = InLiteral(fallback);
    // The file name goes between brackets: a "]" in it is doubled.
    if (text_source) standard.Replace(kFileNamePlaceholder, u"\" + Replace(filename" + sx + u",\"]\",\"]]\") + \"");
    const CString& rs = source.recordset;
    const CString run_standard = u"Set " + rs + u" = oConn" + sx + u".Execute(\"" + standard + u"\")";
    // Text files and Access run the standard statement once and untrapped, so a failure stops the
    // script at once. Other sources get a second try with the old outer join notation.
    if (text_source || table.m_nSourceKind == kSourceAccess) {
      m_declarations.Declare(lines, {rs});
      lines.Add(run_standard);
    } else {
      lines.Add(u"On error resume next");
      m_declarations.Declare(lines, {rs});
      lines.Add(run_standard);
      lines.Add(u"If Err.Number<>0 then");
      // A successful statement does not reset Err. Without this line the first failure would still
      // be seen by the second test, even if the fallback had worked.
      lines.Add(u"  Err.Clear");
      lines.Add(u"  Set " + rs + u" = oConn" + sx + u".Execute(\"" + fallback + u"\")");
      lines.Add(u"  If Err.Number<>0 then");
      lines.Add(u"    Err.Clear");
      // Both notations failed: run the standard one untrapped so its error is the one shown.
      lines.Add(u"    On error Goto 0");
      lines.Add(u"    " + run_standard);
      lines.Add(u"  End If");
      lines.Add(u"End If");
      lines.Add(u"On error Goto 0");
    }
    if (m_bPreview) {
      m_declarations.Declare(lines, {u"oSqlquery"});
      lines.Add(u"Set oSqlquery = fso.CreateTextFile(mydatapath & \"sqlquery.txt\",True,True)");
      // The text is taken from the recordset because either notation may have run; this shows the
      // one that succeeded.
      lines.Add(u"oSqlquery.WriteLine " + rs + u".Source");
      lines.Add(u"oSqlquery.Close");
    }
  }
  lines.Add(u"");
  // The condition that is never true keeps the loop well formed without touching a recordset that
  // was never set.
  lines.Add(has_statement ? u"Do while not " + source.recordset + u".Eof" : CString(u"Do while 1=2"));
  // Reset inside the loop so that AppendRowLengthCheck measures one row and not the whole file.
  lines.Add(u"\trowLength=0");
  return has_statement;
}

// Computes the transformed fields of the current row, but only those the query refers to; a given
// dimension narrows the choice further. The key is made from the query, table and field numbers,
// so equal field names in different tables do not share a variable.
void CCubeScriptGenerator::AppendTransformedValues(CStringArray& lines, int query_idx, const CString& recordset,
                                                   const CDimension* dimension) const {
  const CQuery& query = *m_doc.m_arrQueries[query_idx];
  for (int table_idx = 0; table_idx < query.m_arrTables.GetSize(); ++table_idx) {
    const CTable& table = *query.m_arrTables[table_idx];
    for (int field_idx = 0; field_idx < table.m_arrFields.GetSize(); ++field_idx) {
      const CField& field = *table.m_arrFields[field_idx];
      if (!field.IsTransformed() || !m_doc.IsReferencedInQuery(&query, FieldReferenceText(field), dimension)) continue;
      const CString key = TransformationKey(query_idx, table_idx, field_idx);
      const bool ranges = field.GetLastTransformationType() == kTransformRanges;
      // Set again for every row. If the transformation fails or its source field is missing, the
      // row shows "undefined" and not the result of the row before.
      lines.Add(u"transformation_" + key + u"=\"undefined\"");
      if (ranges) lines.Add(u"transformationSort_" + key + u"=\"undefined\"");
      const CField* source = table.FindFieldByName(field.m_strSourceFieldName);
      if (!source) continue;
      CString column;
      // Reads the source field by its position in the recordset, as in oRs_0(3).Value, so the
      // column's name does not matter.
      column.Format(u"%s(%d).Value", recordset, source->m_nColumnPosition);
      lines.Add(u"\tOn Error Resume Next");
      lines.Add(u"\ttransformation_" + key + u" = TransformationCode_" + key + u"(" + column + u")");
      lines.Add(u"\tOn Error Goto 0");
      // Ranges need a second value to sort by. It has its own trap, so if only that call fails the
      // first result is kept.
      if (!ranges) continue;
      lines.Add(u"\tOn Error Resume Next");
      lines.Add(u"\ttransformationSort_" + key + u" = TransformationCodeSort_" + key + u"(" + column + u")");
      lines.Add(u"\tOn Error Goto 0");
    }
  }
}

// Writes the dimensions in document order and then the stored measures. The columns described for
// cube.txt must follow the same order, as a field is matched by its place alone. In a preview a
// parent-child dimension is written like an ordinary one, without its dictionary.
void CCubeScriptGenerator::AppendRowValues(CStringArray& lines, int query_idx, const CString& recordset) const {
  const CQuery& query = *m_doc.m_arrQueries[query_idx];
  for (int dimension_idx = 0; dimension_idx < m_doc.m_arrDimensions.GetSize(); ++dimension_idx) {
    const CDimension& dimension = *m_doc.m_arrDimensions[dimension_idx];
    if (dimension.m_nType == kDimensionParentChild && !m_bPreview) {
      if (dimension.m_arrLevels.IsEmpty()) continue;
      const CString suffix = ParentChildSuffix(dimension_idx);
      for (const auto& property : dimension.m_arrLevels[0]->m_arrProperties) {
        // Only the key matters here, since the dictionary already holds the finished fields for
        // every level. The false passed below leaves the writing to the dictionary lines, and both
        // lookups pass the key through DataText so that they use the same text.
        if (property->m_strName.CompareNoCase(u"KEY") != 0) continue;
        lines.Add(u"value=\"\"");
        m_doc.AppendWriteFieldCode(query_idx, &query, property->GetExpression(query.GetIdentifier()), recordset, lines,
                                   u"oData", false);
        // A key the hierarchy does not know still fills the dimension's columns, so the
        // later fields of the row keep their places.
        lines.Add(u"If dico" + suffix + u".Exists(DataText(value)) Then");
        lines.Add(u"\toData.Write dico" + suffix + u".Item(DataText(value))");
        lines.Add(u"Else");
        lines.Add(u"\toData.Write blank" + suffix);
        lines.Add(u"End If");
      }
      continue;
    }
    AppendDimensionValues(lines, query_idx, dimension, recordset, u"oData");
  }
  for (const auto& measure : m_doc.m_arrMeasures) {
    // Measures of other kinds have no field in the row.
    if (measure->m_nKind != kMeasureStored) continue;
    // Starts as a number where the dimension fields start as empty text, so a failed read cannot
    // carry text into a measure.
    lines.Add(u"value=0.0");
    m_doc.AppendWriteFieldCode(query_idx, &query, measure->GetExpression(&query), recordset, lines, u"oData", true);
  }
}

// Shared by cube.txt and the parent-child data files; only the stream differs. The order, each
// level followed by its properties, is the one AppendParentChildCube numbers its columns by, so
// the two must change together.
void CCubeScriptGenerator::AppendDimensionValues(CStringArray& lines, int query_idx, const CDimension& dimension,
                                                 const CString& recordset, const CString& stream) const {
  const CQuery& query = *m_doc.m_arrQueries[query_idx];
  for (const auto& level : dimension.m_arrLevels) {
    lines.Add(u"value=\"\"");
    m_doc.AppendWriteFieldCode(query_idx, &query, level->GetExpression(&query), recordset, lines, stream, true);
    for (const auto& property : level->m_arrProperties) {
      lines.Add(u"value=\"\"");
      m_doc.AppendWriteFieldCode(query_idx, &query, property->GetExpression(query.GetIdentifier()), recordset, lines,
                                 stream, true);
    }
  }
}

// Must be placed after the row's error trap has ended, or the raised error would be ignored. A row
// of exactly 1048576 characters passes; one more stops the script with a message that names the
// query.
void CCubeScriptGenerator::AppendRowLengthCheck(CStringArray& lines, int query_idx) const {
  const CString message = u"A row of the query \"" + LogValue(m_doc.m_arrQueries[query_idx]->m_strName) +
                          u"\" holds more than " + RowLengthLimitText() + u" characters.";
  lines.Add(u"\t\tIf rowLength>" + RowLengthLimitText() + u" Then Err.Raise 5,\"Pelmaris\"," + QuotedLiteral(message));
}

// A floating-point column's NaN or infinity would vanish inside the row's error trap; checked
// after it, the build stops on it. The preview shows such values as they are; text files never
// yield them. One trapped line reads every such column of the row: a product with 0 fails on
// NaN and infinity alone (and reading fails where the value does not fit its type), and only
// then does each column get the check that names it.
void CCubeScriptGenerator::AppendNumberChecks(CStringArray& lines, int query_idx, const CString& recordset) const {
  const CQuery& query = *m_doc.m_arrQueries[query_idx];
  if (IsTextSource(query)) return;
  CString sum;
  CStringArray checks;
  for (const auto& table : query.m_arrTables) {
    for (const auto& field : table->m_arrFields) {
      // A transformed field has no column of its own to test, and a negative position means there
      // is none to read in the recordset.
      if (field->IsTransformed() || field->m_nColumnPosition < 0) continue;
      if (!MayHoldNoNumber(field->m_nDataType)) continue;
      CString column;
      column.Format(u"%s(%d)", recordset, field->m_nColumnPosition);
      // Two such columns give "oRs_0(2).Value * 0 + oRs_0(5).Value * 0". A Null makes the sum Null
      // without an error, so empty cells do not set off the checks.
      if (!sum.IsEmpty()) sum += u" + ";
      sum += column + u".Value * 0";
      checks.Add(u"\t\t\tCheckNumber " + column);
    }
  }
  if (checks.IsEmpty()) return;
  lines.Add(u"\t\tOn Error Resume Next");
  lines.Add(u"\t\tnumberCheck = " + sum);
  // The result must be saved before the next line, because On Error Goto 0 clears Err.
  lines.Add(u"\t\tnumberFailed = Err.Number <> 0");
  lines.Add(u"\t\tOn Error Goto 0");
  lines.Add(u"\t\tIf numberFailed Then");
  // These run with the trap off, so an error raised by CheckNumber stops the script.
  for (const CString& check : checks) lines.Add(check);
  lines.Add(u"\t\tEnd If");
}

// Closes in reverse order what AppendSourceAndLoopHead opened: loop, recordset, connection and,
// for text sources, the loop over the files. The recordset is closed only if a statement ran,
// since otherwise the variable holds no object. The connection is closed before Next because each
// file opens a new one.
void CCubeScriptGenerator::AppendLoopTail(CStringArray& lines, int query_idx, const Source& source,
                                          bool has_statement) const {
  const CQuery& query = *m_doc.m_arrQueries[query_idx];
  lines.Add(u"\t" + source.recordset + u".MoveNext");
  lines.Add(u"Loop");
  if (has_statement) lines.Add(source.recordset + u".Close");
  lines.Add(u"");
  lines.Add(u"oConn" + source.suffix + u".Close");
  if (IsTextSource(query)) {
    lines.Add(u"");
    lines.Add(u"Next 'end for each file...");
  }
}

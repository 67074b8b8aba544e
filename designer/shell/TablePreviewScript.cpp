/*
 * Writes a VBScript that reads a table's first rows and prints them as an HTML page, then starts
 * the script host on it with its output sent to files. The fields are numbered first, because the
 * SELECT list, the cell reads and the names of the transformation functions all rely on those
 * numbers. Text passes through several layers, so names are escaped for HTML or for a link and the
 * quotes are doubled for the VBScript literal around them.
 */
#include "designer/shell/TablePreviewScript.h"

#include "designer/cube_build/CubeScriptRun.h"
#include "designer/cube_build/QuerySql.h"
#include "designer/cube_build/ScriptText.h"
#include "designer/model/IdentifierQuoting.h"
#include "designer/model/ScriptHost.h"
#include "designer/model/ScriptLibrary.h"
#include "designer/sources/SourceScriptText.h"
#include "platform/core/exceptions.h"
#include "platform/core/percent_encoding.h"
#include "platform/core/split_array.h"
#include "platform/core/text_escape.h"
#include "platform/core/ui_services.h"

namespace {

CString Number(int value) {
  CString text;
  text.Format(u"%d", value);
  return text;
}

// A cell's value as markup-safe script text; Null becomes an empty text.
CString EscapedValue(const CString& expression) {
  // The innermost Replace handles the ampersand and so runs first; otherwise it would escape the
  // ampersands of "&lt;" and "&gt;" again. The value a<b&c becomes a&lt;b&amp;c.
  return u"Replace(Replace(Replace(" + expression + u" & \"\",\"&\",\"&amp;\"),\"<\",\"&lt;\"),\">\",\"&gt;\")";
}

// Numbers the visible plain fields by their place in the SELECT list, the transformed ones by
// their key; returns the column list.
CString NumberFields(CTable& table) {
  // The two counters are independent. For the fields A, hidden B, transformed T and C, the numbers
  // are A 0, B -1, T 0 and C 1, and the column list is A, C.
  CString columns;
  int column = 0;
  int key = 0;
  for (const auto& field : table.m_arrFields) {
    field->m_nNumber = -1;
    // Tested before the hidden flag, so a hidden transformed field gets a key too; its
    // declarations and function are written like the others.
    if (field->IsTransformed()) {
      field->m_nNumber = key++;
      continue;
    }
    if (field->m_nHidden) continue;
    field->m_nNumber = column++;
    if (!columns.IsEmpty()) columns += u", ";
    columns += QuoteIdentifier(table.m_nQuoteStyle, field->m_strName);
  }
  return columns;
}

CString HeaderRow(const CTable& table) {
  CString row = u"<tr>";
  for (const auto& field : table.m_arrFields) {
    // Hidden fields are skipped here and in AppendCells alike, which keeps the headings above
    // their cells.
    if (field->m_nHidden) continue;
    row += field->IsTransformed() ? u"<td bgcolor=\"\"#8DB8C6\"\"><a style=\"\"color:red\"\" href=\"\"FIELD.HTM#table="
                                  : u"<td bgcolor=\"\"#8DB8C6\"\"><a style=\"\"color:blue\"\" href=\"\"FIELD.HTM#table=";
    // Encoding the names keeps a "&" or "#" in them from being read as part of the link's own
    // syntax.
    row += pelmaris::core::PercentEncode(table.m_strDisplayName) + u"&field=" +
           pelmaris::core::PercentEncode(field->m_strName) + u"\"\">" + InLiteral(HtmlEscape(field->m_strName)) +
           u"</a></td>";
  }
  return row + u"</tr>";
}

CString SelectStatement(const CTarnwickDoc& doc, const CTable& table, const CString& columns) {
  CString sql = u"SELECT " + columns + u" FROM " + QuotedSourceName(table);
  const CQuery* query = doc.GetCurrentQuery();
  // Without a current query there is no filter, and the statement has no WHERE part.
  const CString filter = query ? FilterTextOnTable(*query, table) : CString();
  // A text file's columns stand alone, as in the build: its table has no source name.
  const bool column_only = table.m_nSourceKind == kSourceTextFiles;
  if (!filter.IsEmpty()) sql += u" WHERE " + ExpandFieldReferences(query, filter, false, column_only);
  return sql;
}

void AppendCells(const CTable& table, CStringArray& lines) {
  for (const auto& field : table.m_arrFields) {
    if (field->m_nHidden) continue;
    // The cell is opened and closed whatever happens in between, so a value that cannot be read
    // does not shift the rest of the row.
    lines.Add(u"\tWScript.Echo \"<td bgcolor=\"\"lightblue\"\">\"");
    if (!field->IsTransformed()) {
      // Error handling is switched off for this one value and back on right after, so a failing
      // read costs its own text and later errors still end the script.
      lines.Add(u"\tOn Error resume next");
      lines.Add(u"\tWScript.Echo " + EscapedValue(u"oRs(" + Number(field->m_nNumber) + u").Value") +
                u" & \" \"");
      lines.Add(u"\tOn Error Goto 0");
    } else if (const CField* source = table.FindFieldByName(field->m_strSourceFieldName);
               source && !source->IsTransformed() && source->m_nNumber >= 0) {
      const CString call = u"TransformationCode_" + Number(field->m_nNumber) + u"(oRs(" +
                           Number(source->m_nNumber) + u").Value)";
      lines.Add(u"\tOn Error Resume Next");
      lines.Add(u"\tWScript.Echo " + EscapedValue(call) + u" & \" \"");
      lines.Add(u"\tOn Error Goto 0");
    }
    lines.Add(u"\tWScript.Echo \"</td>\"");
  }
}

}  // namespace

CStringArray BuildTablePreviewScript(CTarnwickDoc& doc, CTable& table) {
  const CString columns = NumberFields(table);
  const CString sql = SelectStatement(doc, table, columns);
  CStringArray lines;
  lines.Add(u"WScript.Echo \"A\"");
  lines.Add(u"WScript.Echo \"<table width=100% style=\"\"font-family: ms shell dlg; font-size: 10pt\"\" border=0 "
            u"cellspacing=1 cellpadding=2><tr><td>\"");
  lines.Add(u"WScript.Echo \"Preview of table: <strong>" + InLiteral(HtmlEscape(table.m_strDisplayName)) +
            u"</strong>\"");
  lines.Add(u"WScript.Echo \"&nbsp;&nbsp;<a style=\"\"color:blue\"\" href=\"\"refreshtable.htm\"\">refresh</a>\"");
  lines.Add(u"WScript.Echo \"&nbsp;&nbsp;<a style=\"\"color:blue\"\" href=\"\"refreshcube.htm\"\">preview cube data</a>\"");
  lines.Add(u"WScript.Echo \"&nbsp;&nbsp;<a style=\"\"color:blue\"\" href=\"\"hidepreview.htm\"\">hide preview</a>\"");
  lines.Add(u"WScript.Echo \"</td></tr></table>\"");
  // The declarations are written ahead of the row loop, since they have to run before the first
  // call of a transformation function.
  for (const auto& field : table.m_arrFields) {
    if (field->IsTransformed()) field->AppendTransformationDeclarations(lines, Number(field->m_nNumber), -1);
  }
  lines.Add(u"WScript.Echo \"<table bgcolor=\"\"gray\"\" style=\"\"font-family: ms shell dlg; font-size: 10pt\"\" "
            u"border=0 cellspacing=1 cellpadding=2>\"");
  lines.Add(u"Dim count");
  lines.Add(u"count=0");
  lines.Add(u"WScript.Echo \"" + HeaderRow(table) + u"\"");
  // A text-file table reads its files in turn until the rows are enough, as the build reads them.
  AppendOpenTableConnection(table, lines);
  lines.Add(ExecuteStatementLine(table, sql));
  lines.Add(u"Do while not(oRs.Eof)");
  lines.Add(u"\tWScript.Echo \"<tr>\"");
  AppendCells(table, lines);
  lines.Add(u"\tWScript.Echo \"</tr>\"");
  // Counted after the row is written, so the loop ends once count reaches 201.
  lines.Add(u"\tcount=count+1");
  lines.Add(u"\tif count>200 then");
  lines.Add(u"\t\tExit Do");
  lines.Add(u"\tEnd if");
  lines.Add(u"\toRs.Movenext");
  lines.Add(u"Loop");
  // The same condition as in the loop, so both agree on when enough rows were read.
  AppendCloseTableConnection(table, lines, u"count>200");
  lines.Add(u"WScript.Echo \"</table>\"");
  // The last output of the main code, so its presence in the log shows that the script got this
  // far.
  lines.Add(CString(u"WScript.Echo \"") + kPreviewSuccessMarker + u"\"");
  // VBScript compiles procedures before it runs the script, so the functions may follow the code
  // that calls them.
  for (const auto& field : table.m_arrFields) {
    if (field->IsTransformed()) field->AppendTransformationFunctions(lines, Number(field->m_nNumber), -1);
  }
  return lines;
}

std::unique_ptr<pelmaris::core::Process> GenerateTablePreviewScript(CTarnwickDoc& doc, CTable& table,
                                                                    const CString& folder, const CString& stem) {
  const CString script = folder + u"/" + stem + u".vbs";
  try {
    CStringArray lines = BuildTablePreviewScript(doc, table);
    for (const CString& line : CSplitArray(LoadScriptLibrary())) lines.Add(line);
    WriteScriptFile(script, lines);
  } catch (const CException& error) {
    // The pane stays as it was.
    if (!dynamic_cast<const CUserException*>(&error)) AfxMessageBox(error.GetErrorMessage(), MB_OK | MB_ICONERROR);
    return nullptr;
  }
  pelmaris::core::ProcessOptions options;
  // //U asks the host for Unicode output, which matches the UTF-16 reading of the error file in
  // ScriptRunFailure.
  options.argv = {GetScriptHostPath(), u"//U", u"/nologo", script};
  options.working_folder = folder;
  // Script, log and error file share the stem, so runs that must not overwrite each other need
  // different stems.
  options.stdout_file = folder + u"/" + stem + u".log";
  options.stderr_file = folder + u"/" + stem + u".err";
  auto process = std::make_unique<pelmaris::core::Process>();
  if (!process->Start(options)) return nullptr;
  return process;
}

#include "designer/model/SchemaIni.h"

#include <vector>

#include "designer/model/Table.h"
#include "designer/model/TransformationGroupBase.h"
#include "platform/core/exceptions.h"
#include "platform/core/text_escape.h"
#include "platform/core/ui_services.h"

namespace {

using pelmaris::core::LogValue;

constexpr int kDelimitedFormat = 1;
// Wider than any line the wizard shows.
constexpr int kRestOfLineWidth = 32767;

// A line break would end the column's line early and make the rest a line of its own.
void RefuseLineBreak(const CTable& table, const CString& name) {
  if (name.FindOneOf(u"\r\n") < 0) return;
  AfxMessageBox(u"The field \"" + LogValue(name) + u"\" of the table \"" + LogValue(table.m_strDisplayName) +
                    u"\" holds a line break, which a text file's schema cannot hold. Rename the field.",
                MB_OK | MB_ICONERROR);
  AfxThrowUserException();
}

// A fixed-width column's width as the text driver takes it. The last column runs to the end
// of the line unless it was given a width of its own.
CString WidthText(const CField& field, bool last) {
  const int width = field.m_nWidth > 0 || !last ? field.m_nWidth : kRestOfLineWidth;
  if (width <= 0) return {};
  CString text;
  text.Format(u" Width %d", width);
  return text;
}

// The file's lines in order.
CStringArray SchemaLines(const CTable& table) {
  CStringArray file_lines;
  if (table.m_nTextFormat != kDelimitedFormat) {
    file_lines.Add(u"Format=FixedLength");
  } else if (table.m_strFieldDelimiter == u"\t") {
    file_lines.Add(u"Format=TabDelimited");
  } else {
    file_lines.Add(u"Format=Delimited(" + table.m_strFieldDelimiter + u")");
  }
  file_lines.Add(table.m_nColumnNamesInFirstLine ? u"ColNameHeader=True" : u"ColNameHeader=False");
  file_lines.Add(u"MaxScanRows=25");
  file_lines.Add(u"CharacterSet=" + table.m_strCharacterSet);
  if (!table.m_strTextDelimiter.IsEmpty()) file_lines.Add(u"TextDelimiter=" + table.m_strTextDelimiter);
  std::vector<const CField*> columns;
  for (const auto& field : table.m_arrFields) {
    if (!field->IsTransformed() && !field->m_strName.IsEmpty()) columns.push_back(field.get());
  }
  for (std::size_t column = 0; column < columns.size(); ++column) {
    const CField& field = *columns[column];
    RefuseLineBreak(table, field.m_strName);
    CString name = field.m_strName;
    name.Replace(u"\"", u"\"\"");
    CString line;
    line.Format(u"Col%d=\"%s\" %s", static_cast<int>(column) + 1, name, field.GetSchemaIniType());
    if (table.m_nTextFormat != kDelimitedFormat) line += WidthText(field, column + 1 == columns.size());
    file_lines.Add(line);
  }
  return file_lines;
}

// Lines that leave in variable kept the folder's schema.ini without the sections of the file
// (named as the text driver matches them: blanks trimmed, case ignored), every other byte as
// it was, and a line break at its end when it holds anything. Returns that variable's name.
CString AppendKeptSectionsScript(CScriptDeclarations& declarations, const CString& suffix, CStringArray& lines,
                                 const CString& ini_path, const CString& file_expression) {
  const CString stream = u"schema" + suffix;
  const CString kept = u"schemaKept" + suffix;
  const CString pieces = u"schemaLines" + suffix;
  const CString idx = u"schemaIdx" + suffix;
  const CString head = u"schemaHead" + suffix;
  const CString keep = u"schemaKeep" + suffix;
  declarations.Declare(lines, {kept, pieces, idx, head, keep});
  lines.Add(kept + u"=\"\"");
  // A file with a UTF-8 mark is one the writer below made so; any other is read in the desktop's
  // code page, which the writer turns back into the same bytes (a file that merely is valid UTF-8
  // may be another program's ANSI). A UTF-8 stream steps over its own mark only.
  lines.Add(u"If fso.FileExists(" + ini_path + u") Then");
  lines.Add(u"\tset " + stream + u"=CreateObject(\"ADODB.Stream\")");
  lines.Add(u"\t" + stream + u".Type=2");
  lines.Add(u"\t" + stream + u".Charset=\"utf-8\"");
  lines.Add(u"\t" + stream + u".Open");
  lines.Add(u"\t" + stream + u".LoadFromFile " + ini_path);
  lines.Add(u"\t" + stream + u".ReadText 0");
  lines.Add(u"\tIf " + stream + u".Position=0 Then " + stream + u".Charset=\"x-ansi\"");
  lines.Add(u"\t" + kept + u"=" + stream + u".ReadText");
  lines.Add(u"\t" + stream + u".Close");
  lines.Add(u"End If");
  lines.Add(pieces + u"=Split(" + kept + u",vbLf)");
  lines.Add(kept + u"=\"\"");
  lines.Add(keep + u"=True");
  lines.Add(u"For " + idx + u"=0 To UBound(" + pieces + u")");
  lines.Add(u"\t" + head + u"=Trim(Replace(" + pieces + u"(" + idx + u"),vbCr,\"\"))");
  const CString name = u"Trim(Mid(" + head + u",2,Len(" + head + u")-2))";
  lines.Add(u"\tIf Left(" + head + u",1)=\"[\" And Right(" + head + u",1)=\"]\" Then " + keep + u"=(LCase(" + name +
            u")<>LCase(" + file_expression + u"))");
  lines.Add(u"\tIf " + keep + u" Then");
  lines.Add(u"\t\t" + kept + u"=" + kept + u" & " + pieces + u"(" + idx + u")");
  lines.Add(u"\t\tIf " + idx + u"<UBound(" + pieces + u") Then " + kept + u"=" + kept + u" & vbLf");
  lines.Add(u"\tEnd If");
  lines.Add(u"Next");
  lines.Add(u"If Len(" + kept + u")>0 And Right(" + kept + u",1)<>vbLf Then " + kept + u"=" + kept + u" & vbCrLf");
  return kept;
}

}  // namespace

// The folder's schema.ini also describes files of other tables and projects: only the
// sections of this file are replaced.
void AppendSchemaIniScript(const CString& suffix, const CTable* table, CStringArray& lines,
                           const CString& folder_expression, const CString& file_expression) {
  CScriptDeclarations declarations;
  AppendSchemaIniScript(declarations, suffix, table, lines, folder_expression, file_expression);
}

void AppendSchemaIniScript(CScriptDeclarations& declarations, const CString& suffix, const CTable* table,
                           CStringArray& lines, const CString& folder_expression, const CString& file_expression) {
  const CString variable = u"schema" + suffix;
  const CString text = u"schemaText" + suffix;
  const CString ini_path = folder_expression + u" + \"/schema.ini\"";
  declarations.Declare(lines, {variable});
  const CString kept = AppendKeptSectionsScript(declarations, suffix, lines, ini_path, file_expression);
  declarations.Declare(lines, {text});
  lines.Add(text + u"=" + kept + u" & \"[\"+" + file_expression + u"+\"]\" & vbCrLf");
  // Every line is a script literal: names and delimiters from the model are text, not code.
  for (const CString& file_line : SchemaLines(*table)) lines.Add(text + u"=" + text + u" & " + ScriptStringLiteral(file_line) + u" & vbCrLf");
  // The desktop's code page where it holds every name, so other programs read the file as
  // before; otherwise UTF-8 behind its mark, which the text provider tells apart: a name never
  // becomes "?", and a file name keeps the very characters it has on disk.
  lines.Add(u"set " + variable + u"=CreateObject(\"ADODB.Stream\")");
  lines.Add(variable + u".Type=2");
  lines.Add(variable + u".Charset=\"x-ansi\"");
  lines.Add(variable + u".Open");
  lines.Add(variable + u".WriteText " + text);
  lines.Add(variable + u".Position=0");
  lines.Add(u"If " + variable + u".ReadText<>" + text + u" Then");
  lines.Add(u"\t" + variable + u".Position=0");
  lines.Add(u"\t" + variable + u".SetEOS");
  lines.Add(u"\t" + variable + u".Charset=\"utf-8\"");
  lines.Add(u"\t" + variable + u".WriteText " + text);
  lines.Add(u"End If");
  lines.Add(variable + u".SaveToFile " + ini_path + u",2");
  lines.Add(variable + u".Close");
  lines.Add(u"");
}

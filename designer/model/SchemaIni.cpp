#include "designer/model/SchemaIni.h"

#include "designer/model/Table.h"
#include "designer/model/TransformationGroupBase.h"
#include "platform/core/exceptions.h"
#include "platform/core/ui_services.h"

namespace {

constexpr int kDelimitedFormat = 1;

// A line break would end the column's line early and make the rest a line of its own.
void RefuseLineBreak(const CTable& table, const CString& name) {
  if (name.FindOneOf(u"\r\n") < 0) return;
  CString shown = name;
  shown.Replace(u"\r\n", u" ");
  shown.Replace(u"\r", u" ");
  shown.Replace(u"\n", u" ");
  AfxMessageBox(u"The field \"" + shown + u"\" of the table \"" + table.m_strDisplayName +
                    u"\" holds a line break, which a text file's schema cannot hold. Rename the field.",
                MB_OK | MB_ICONERROR);
  AfxThrowUserException();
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
  int column = 0;
  for (const auto& field : table.m_arrFields) {
    if (field->IsTransformed() || field->m_strName.IsEmpty()) continue;
    RefuseLineBreak(table, field->m_strName);
    CString name = field->m_strName;
    name.Replace(u"\"", u"\"\"");
    CString line;
    line.Format(u"Col%d=\"%s\" %s", ++column, name, field->GetSchemaIniType());
    file_lines.Add(line);
  }
  return file_lines;
}

}  // namespace

void AppendSchemaIniScript(const CString& suffix, const CTable* table, CStringArray& lines,
                           const CString& folder_expression, const CString& file_expression) {
  const CString variable = u"schema" + suffix;
  lines.Add(u"Dim schema" + suffix);
  lines.Add(u"set schema" + suffix + u"=fso.CreateTextFile(" + folder_expression + u" + \"/schema.ini\",True)");
  lines.Add(variable + u".WriteLine \"[\"+" + file_expression + u"+\"]\"");
  // Every line is a script literal: names and delimiters from the model are text, not code.
  for (const CString& file_line : SchemaLines(*table)) lines.Add(variable + u".WriteLine " + ScriptStringLiteral(file_line));
  lines.Add(variable + u".Close");
  lines.Add(u"");
}

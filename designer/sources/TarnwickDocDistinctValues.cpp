// The distinct values of a column, read by a child script host so that the window stays
// responsive and the user can cancel a slow query.
#include "designer/cube_build/CubeScriptRun.h"
#include "designer/cube_build/QuerySql.h"
#include "designer/model/IdentifierQuoting.h"
#include "designer/model/ScriptHost.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/sources/SourceScriptText.h"
#include "platform/core/exceptions.h"
#include "platform/core/process.h"
#include "platform/core/ui_services.h"

namespace {

// The plain field whose column is read: the field itself, or a transformed field's source.
const CField* ColumnField(const CField& field) {
  if (!field.IsTransformed()) return &field;
  const CField* source = field.m_pTable->FindFieldByName(field.m_strSourceFieldName);
  return source && !source->IsTransformed() ? source : nullptr;
}

CString SelectStatement(const CTarnwickDoc& doc, const CTable& table, const CField& column, bool distinct,
                        bool apply_criteria) {
  CString sql = distinct ? u"SELECT DISTINCT " : u"SELECT ";
  sql += QuoteIdentifier(table.m_nQuoteStyle, column.m_strName) + u" FROM " + QuotedSourceName(table);
  const CQuery* query = doc.GetCurrentQuery();
  if (!apply_criteria || !query) return sql;
  const CString filter = FilterTextOnTable(*query, table);
  if (!filter.IsEmpty()) sql += u" WHERE " + ExpandFieldReferences(query, filter, false, true);
  return sql;
}

// The files of a text-file table are read one by one: a value two files hold is written once.
void AppendValueOutput(bool once, CStringArray& lines) {
  if (!once) {
    lines.Add(u"\t\tWScript.Echo oRs(0).Value");
    return;
  }
  lines.Add(u"\t\tIf Not seen.Exists(\"\" & oRs(0).Value) Then");
  lines.Add(u"\t\t\tseen.Add \"\" & oRs(0).Value, 0");
  lines.Add(u"\t\t\tWScript.Echo oRs(0).Value");
  lines.Add(u"\t\tEnd If");
}

CStringArray DistinctValuesScript(const CTarnwickDoc& doc, const CTable& table, const CField& column, bool distinct,
                                  bool apply_criteria) {
  const bool once = distinct && table.m_nSourceKind == kSourceTextFiles;
  CStringArray lines;
  lines.Add(u"Dim count");
  lines.Add(u"count=0");
  if (once) {
    lines.Add(u"Dim seen");
    lines.Add(u"Set seen = CreateObject(\"Scripting.Dictionary\")");
  }
  AppendOpenTableConnection(table, lines);
  lines.Add(ExecuteStatementLine(table, SelectStatement(doc, table, column, distinct, apply_criteria)));
  lines.Add(u"Do while not(oRs.Eof)");
  lines.Add(u"\t\tOn Error resume next");
  AppendValueOutput(once, lines);
  lines.Add(u"\t\tOn Error Goto 0");
  lines.Add(u"\toRs.Movenext");
  lines.Add(u"\tcount=count+1");
  // 151 rows, not 150: the count is tested after the row is written.
  const CString enough = distinct ? CString() : CString(u"count>150");
  if (!distinct) {
    lines.Add(u"\tIf " + enough + u" Then");
    lines.Add(u"\t\tExit Do");
    lines.Add(u"\tEnd If");
  }
  lines.Add(u"Loop");
  AppendCloseTableConnection(table, lines, enough);
  return lines;
}

}  // namespace

std::unique_ptr<pelmaris::core::Process> CTarnwickDoc::FetchDistinctValues(CField* field, bool distinct,
                                                                           bool apply_criteria,
                                                                           const CString& script_path,
                                                                           const CString& output_path,
                                                                           const CString& error_path,
                                                                           uint32_t* process_id) {
  const CField* column = ColumnField(*field);
  if (!column) return nullptr;
  try {
    // UTF-16 and private, like the cube script: it holds the connection string.
    WriteScriptFile(script_path, DistinctValuesScript(*this, *field->m_pTable, *column, distinct, apply_criteria));
  } catch (const CFileException&) {
    // The caller finds no output and shows nothing, as for a script that failed.
    return nullptr;
  }
  pelmaris::core::ProcessOptions options;
  options.argv = {GetScriptHostPath(), u"//U", u"/nologo", script_path};
  options.stdout_file = output_path;
  options.stderr_file = error_path;
  auto process = std::make_unique<pelmaris::core::Process>();
  if (!process->Start(options)) {
    AfxMessageBox(u"an error has occurred", MB_OK);
    AfxThrowUserException();
  }
  if (process_id) *process_id = static_cast<uint32_t>(process->GetId());
  return process;
}

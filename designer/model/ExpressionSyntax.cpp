#include "designer/model/ExpressionSyntax.h"

#include <cstdio>
#include <fstream>

#include "designer/model/Query.h"
#include "designer/model/ScriptHost.h"
#include "designer/model/TarnwickDoc.h"
#include "platform/core/exceptions.h"
#include "platform/core/folders.h"
#include "platform/core/process.h"
#include "platform/core/ui_services.h"

namespace {

constexpr const char16_t* kDummyVariable = u"A_f_9";
constexpr int kDummyLength = 5;
// The expression starts on this line of the test script, after the exit and the Dim.
constexpr int kFirstExpressionLine = 3;

// The dummy variable padded with blanks to the reference's length, so columns stay put.
CString Dummy(const CString& reference) {
  return kDummyVariable + CString(u' ', reference.GetLength() > kDummyLength ? reference.GetLength() - kDummyLength : 0);
}

void ReplaceFieldReferences(const CQuery& query, CString& script) {
  for (const auto& table : query.m_arrTables) {
    for (const auto& field : table->m_arrFields) {
      const CString reference = FieldReferenceText(*field);
      if (field->IsTransformed() && field->GetLastTransformationType() == kTransformRanges) {
        script.Replace(u"#" + reference + u"#", Dummy(u"#" + reference + u"#"));
      }
      script.Replace(reference, Dummy(reference));
    }
  }
}

bool WriteScript(const CString& path, const CString& script) {
  CString text = script;
  text.Replace(u"\n", u"\r\n");
  std::ofstream out(path.ToUtf8(), std::ios::binary | std::ios::trunc);
  out << text.ToUtf8();
  out.close();
  return !out.fail();
}

// Nothing was checked: that must not pass as a good expression.
bool CheckNotRun(CExpressionEditControl* edit, const CString& reason) {
  AfxMessageBox(u"The expression could not be checked: " + reason, MB_OK | MB_ICONERROR);
  if (edit) AfxThrowUserException();
  return false;
}

}  // namespace

bool IsBlankExpression(const CString& text) {
  CString rest = text;
  rest.Replace(u"\r\n", u"");
  rest.Remove(u' ');
  rest.Remove(u'\t');
  return rest.IsEmpty();
}

bool AssignsValue(const CString& expression) {
  CString compact = expression;
  compact.Remove(u' ');
  compact.Remove(u'\t');
  return compact.Left(6).CompareNoCase(u"value=") == 0;
}

CString GetForbiddenNameCharacters() { return u"[].\\/;:!\"'^%"; }

bool CheckExpressionSyntax(CTarnwickDoc& doc, const CQuery* query, const CString& expression,
                           CExpressionEditControl* edit, const CString& message_template) {
  if (!query) return false;
  CString script = expression;
  script.Trim();
  if (script.IsEmpty()) return true;
  int column_shift = 0;
  if (script.Find(u"\r\n") < 0 && !AssignsValue(script)) {
    script = u"value=" + script;
    column_shift = -6;
  }
  script.Replace(u"\r\n", u"\n");
  script = CString(u"WScript.Quit\nDim ") + kDummyVariable + u"\n" + script;
  ReplaceFieldReferences(*query, script);

  const CString base = doc.GetTempFolder() + u"/" + pelmaris::core::RandomCapitals(8);
  const CString script_path = base + u".vbs";
  const CString output_path = base + u".txt";
  if (!WriteScript(script_path, script)) {
    std::remove(script_path.ToUtf8().c_str());
    return CheckNotRun(edit, u"the test script could not be written to " + script_path);
  }
  pelmaris::core::ProcessOptions options;
  options.argv = {GetScriptHostPath(), u"//U", u"/nologo", script_path};
  options.stderr_file = output_path;
  pelmaris::core::Process host;
  const bool started = host.Start(options);
  if (started) host.Wait();
  std::remove(script_path.ToUtf8().c_str());
  if (!started || host.WasSignaled()) {
    std::remove(output_path.ToUtf8().c_str());
    return CheckNotRun(edit, started ? CString(u"the script host stopped abnormally.")
                                     : u"the script host did not start.\n" + host.GetError());
  }
  const CString output = ReadUtf16File(output_path);
  std::remove(output_path.ToUtf8().c_str());

  const auto message = ParseScriptHostMessage(output, script_path);
  if (!message || !message->has_position) {
    // The test script quits before anything runs, so any other exit means the host never
    // compiled it (e.g. could not read it): that is no pass.
    const int exit_code = host.GetExitCode().value_or(255);
    if (exit_code == 0) return true;
    CString reason;
    reason.Format(u"the script host ended with code %d.\n%s", exit_code, output);
    return CheckNotRun(edit, reason);
  }
  if (!edit) return false;
  const int caret = edit->LineIndex(message->line - kFirstExpressionLine) + message->column + column_shift - 1;
  edit->SetSel(caret, caret);
  edit->SetFocus();
  edit->ScrollCaret();
  CString text = message_template;
  CString number;
  number.Format(u"%d", message->line - (kFirstExpressionLine - 1));
  text.Replace(u"[[ln]]", number);
  number.Format(u"%d", message->column + column_shift);
  text.Replace(u"[[col]]", number);
  AfxMessageBox(text + message->text, MB_OK);
  AfxThrowUserException();
}

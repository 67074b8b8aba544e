#include "designer/model/ExpressionSyntax.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "designer/model/Query.h"
#include "designer/model/ScriptHost.h"
#include "designer/model/TarnwickDoc.h"
#include "platform/core/exceptions.h"
#include "platform/core/folders.h"
#include "platform/core/process.h"
#include "platform/core/text_codec.h"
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
      const CString reference = u"{" + table->m_strDisplayName + u"}.{" + field->m_strName + u"}";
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

// The first line of the host's error output (UTF-16), or empty when there is none.
CString ReadFirstLine(const CString& path) {
  std::ifstream in(path.ToUtf8(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CString text(pelmaris::core::Utf16LeBytesToUtf16(bytes));
  if (!text.IsEmpty() && text[0] == u'\xFEFF') text = text.Mid(1);
  const int line_end = text.Find(u"\r\n");
  if (line_end > 0) text = text.Left(line_end);
  return text;
}

int LeadingInt(const CString& text) {
  CString digits = text;
  digits.Trim();
  int value = 0;
  for (int pos = 0; pos < digits.GetLength() && digits[pos] >= u'0' && digits[pos] <= u'9'; ++pos) {
    value = value * 10 + (digits[pos] - u'0');
  }
  return value;
}

struct CompilerMessage {
  int line = 0;
  int column = 0;
  CString text;
};

// "path(line, column) message" about this script; nothing for other output.
std::optional<CompilerMessage> ParseCompilerMessage(const CString& output, const CString& script_path) {
  if (output.GetLength() <= script_path.GetLength()) return std::nullopt;
  if (output.Left(script_path.GetLength()).CompareNoCase(script_path) != 0) return std::nullopt;
  const int open = script_path.GetLength();
  const int comma = output.Find(u',', open + 1);
  if (comma < 0) return std::nullopt;
  const int close = output.Find(u')', comma);
  CompilerMessage message;
  message.line = LeadingInt(output.Mid(open + 1, comma - open - 1));
  message.column = LeadingInt(close >= 0 ? output.Mid(comma + 1, close - comma - 1) : output.Mid(comma + 1));
  message.text = close >= 0 ? output.Mid(close + 2) : CString();
  message.text.Trim();
  return message;
}

}  // namespace

bool IsBlankExpression(const CString& text) {
  CString rest = text;
  rest.Replace(u"\r\n", u"");
  rest.Remove(u' ');
  rest.Remove(u'\t');
  return rest.IsEmpty();
}

CString GetForbiddenNameCharacters() { return u"[].\\/;:!\"'^%"; }

bool CheckExpressionSyntax(CTarnwickDoc& doc, const CQuery* query, const CString& expression,
                           CExpressionEditControl* edit, const CString& message_template) {
  if (!query) return false;
  CString script = expression;
  script.Trim();
  if (script.IsEmpty()) return true;
  int column_shift = 0;
  if (script.Find(u"\r\n") < 0) {
    CString compact = script;
    compact.Remove(u' ');
    compact.Remove(u'\t');
    if (compact.Left(6).CompareNoCase(u"value=") != 0) {
      script = u"value=" + script;
      column_shift = -6;
    }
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
  const CString output = ReadFirstLine(output_path);
  std::remove(output_path.ToUtf8().c_str());

  const auto message = ParseCompilerMessage(output, script_path);
  if (!message) return true;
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

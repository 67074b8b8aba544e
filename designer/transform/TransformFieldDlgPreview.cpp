// The preview of a transformed field: a generated script runs the source values through the
// chain's own script code, and its output fills the preview list.
#include <fstream>
#include <optional>
#include <string>

#include "designer/cube_build/CubeScriptRun.h"
#include "designer/model/ScriptHost.h"
#include "designer/model/ScriptLibrary.h"
#include "designer/shell/ScriptRunFailure.h"
#include "designer/transform/PreviewWaitDlg.h"
#include "designer/transform/TransformFieldDlg.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"
#include "platform/core/private_file.h"
#include "platform/core/process.h"
#include "platform/core/ui_services.h"

namespace {

// The key of the chain's script objects in every preview, whatever the script's name.
constexpr char16_t kPreviewKey[] = u"preview";

// The first line_count lines of a UTF-16LE text with CR LF ends, bytes as they stand (all of
// it when it has fewer lines).
std::string FirstLines(std::istream& in, int line_count) {
  std::string head;
  char chunk[64 * 1024];  // even: a character never spans two chunks
  int lines = 0;
  bool after_cr = false;
  while (in) {
    in.read(chunk, sizeof chunk);
    const auto got = static_cast<std::size_t>(in.gcount());
    for (std::size_t pos = 0; pos + 1 < got; pos += 2) {
      const auto unit = static_cast<char16_t>(static_cast<unsigned char>(chunk[pos]) |
                                              static_cast<unsigned char>(chunk[pos + 1]) << 8);
      if (after_cr && unit == u'\n' && ++lines == line_count) {
        head.append(chunk, pos + 2);
        return head;
      }
      after_cr = unit == u'\r';
    }
    head.append(chunk, got);
  }
  return head;
}

// The values the preview shows, copied from the source-data file into a private file beside
// the script: a large column's file is not read whole for 101 rows. A scratch copy, written
// anew for each run: no flush to disk to wait for. Empty when the copy cannot be made.
CString CopyPreviewValues(const CString& source, const CString& target, int line_count) {
  std::ifstream in(source.ToUtf8(), std::ios::binary);
  if (!in) return CString();
  if (!pelmaris::core::WritePrivateFile(target, FirstLines(in, line_count))) return CString();
  return target;
}

void AppendLibrary(CStringArray& lines) {
  const CString library = LoadScriptLibrary();
  if (library.IsEmpty()) {
    AfxMessageBox(u"LoadResource failed (error 1813)");
    AfxThrowUserException();
  }
  int start = 0;
  for (int end = library.Find(u"\r\n"); end >= 0; end = library.Find(u"\r\n", start)) {
    lines.Add(library.Mid(start, end - start));
    start = end + 2;
  }
  if (start < library.GetLength()) lines.Add(library.Mid(start));
}

// Reads the digits at pos and the ":" after them (no digits: a Null result, length 0);
// nothing when the text has another form there.
std::optional<int> ReadLength(const CString& text, int& pos) {
  long long value = 0;
  while (pos < text.GetLength() && text[pos] >= u'0' && text[pos] <= u'9') {
    value = value * 10 + (text[pos] - u'0');
    if (value > text.GetLength()) return std::nullopt;
    ++pos;
  }
  if (pos >= text.GetLength() || text[pos] != u':') return std::nullopt;
  ++pos;
  return static_cast<int>(value);
}

}  // namespace

std::vector<CTransformFieldDlg::PreviewRow> ParsePreviewOutput(const CString& text) {
  std::vector<CTransformFieldDlg::PreviewRow> rows;
  int pos = 0;
  while (pos < text.GetLength()) {
    const auto source_length = ReadLength(text, pos);
    if (!source_length) break;
    const auto result_length = ReadLength(text, pos);
    if (!result_length) break;
    const int end = pos + *source_length + *result_length;
    if (end + 2 > text.GetLength() || text.Mid(end, 2) != u"\r\n") break;
    rows.push_back({text.Mid(pos, *source_length), text.Mid(pos + *source_length, *result_length)});
    pos = end + 2;
  }
  return rows;
}

CString PreviewCellText(const CString& text) {
  CString cell = text;
  cell.Replace(u"\r\n", u" ");
  cell.Replace(u"\r", u" ");
  cell.Replace(u"\n", u" ");
  return cell;
}

CTransformFieldDlg::PreviewRun CTransformFieldDlg::WritePreviewScript(int step_limit, const CString& name,
                                                                      bool transformed_only) {
  CString values_path = m_strSourceDataFile;
  if (!transformed_only) {
    values_path = CopyPreviewValues(m_strSourceDataFile, m_strWorkFolder + u"/" + name + u"_values.txt", kPreviewCount + 1);
    if (values_path.IsEmpty()) return PreviewRun();  // nothing to show, as with no work folder
  }
  CStringArray lines;
  lines.Add(u"Dim stream");
  lines.Add(u"Set stream = CreateObject(\"adodb.stream\")");
  lines.Add(u"stream.Type = 2");
  lines.Add(u"stream.Charset = \"Unicode\"");
  lines.Add(u"stream.Open");
  lines.Add(u"stream.loadFromFile " + ScriptStringLiteral(values_path));
  m_field.AppendTransformationDeclarations(lines, kPreviewKey, step_limit);
  lines.Add(u"Dim count");
  lines.Add(u"count=0");
  lines.Add(u"Do while not(stream.EOS)");
  lines.Add(u"  Dim line,transformed");
  lines.Add(u"  line = stream.ReadText(-2)");
  lines.Add(u"  transformed = line");
  lines.Add(u"  On error resume next");
  lines.Add(u"  transformed = TransformationCode_preview(line)");
  // Both lengths first, so that a ";" or a line break in a value keeps its column.
  lines.Add(transformed_only ? u"  WScript.Echo transformed"
                             : u"  WScript.Echo Len(line) & \":\" & Len(transformed) & \":\" & line & transformed");
  lines.Add(u"  On error goto 0");
  if (!transformed_only) {
    lines.Add(u"  count=count+1");
    lines.Add(u"  If count>" + CString(std::to_string(kPreviewCount)) + u" Then");
    lines.Add(u"    Exit Do");
    lines.Add(u"  End If");
  }
  lines.Add(u"Loop");
  lines.Add(u"stream.close");
  m_field.AppendTransformationFunctions(lines, kPreviewKey, step_limit);
  AppendLibrary(lines);

  const CString script_path = m_strWorkFolder + u"/" + name + u".vbs";
  const CString output_path = m_strWorkFolder + u"/" + name + u"_log.txt";
  const CString error_path = m_strWorkFolder + u"/" + name + u"_err.txt";
  // A run that cannot start must not leave an earlier run's rows to be shown.
  pelmaris::core::RemoveFileIfAny(output_path);
  pelmaris::core::RemoveFileIfAny(error_path);
  PreviewRun run;
  try {
    WriteScriptFile(script_path, lines);
  } catch (const CFileException&) {
    return run;  // no work folder: nothing to show, and nothing the user can do here
  }
  pelmaris::core::ProcessOptions options;
  options.argv = {GetScriptHostPath(), u"//U", u"/nologo", script_path};
  options.stdout_file = output_path;
  options.stderr_file = error_path;
  pelmaris::core::Process process;
  if (!process.Start(options)) return run;
  run.started = true;
  const auto deadline = std::chrono::steady_clock::now() + kPreviewLimit;
  if (!process.Wait(kWaitDialogDelay)) {
    CPreviewWaitDlg wait(&process, deadline);
    if (RunModal(wait) != IDOK) {
      process.Terminate();
      process.Wait();
      run.stopped = true;
      return run;
    }
  }
  if (const auto failure = ScriptRunFailure(process, script_path, error_path)) {
    run.failure = failure->IsEmpty() ? CString(u"The preview script failed.") : *failure;
  }
  return run;
}

void CTransformFieldDlg::RefreshPreview() {
  m_previewRows.clear();
  m_strPreviewMessage.Empty();
  ++m_nVersion;
  if (!pelmaris::core::FileExists(m_strSourceDataFile)) return;
  const PreviewRun run = WritePreviewScript(-1, u"preview", false);
  if (!run.started) return;
  if (!run.failure.IsEmpty()) {
    m_strPreviewMessage = run.failure;
    return;
  }
  m_previewRows = ParsePreviewOutput(ReadUtf16File(m_strWorkFolder + u"/preview_log.txt"));
}

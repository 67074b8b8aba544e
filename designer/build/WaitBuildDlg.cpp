#include "designer/build/WaitBuildDlg.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "designer/model/AppServices.h"
#include "designer/model/SplitArray.h"
#include "platform/core/text_codec.h"
#include "platform/core/ui_services.h"

namespace {

// The script ran to its end; anything else that is not an explained failure is still one.
constexpr int kScriptCompleted = 102;
constexpr int kProgressWrap = 100;

WaitBuildDialogRunner& InstalledRunner() {
  static WaitBuildDialogRunner runner;
  return runner;
}

CString FileLine(const CString& path, int line_number) {
  const CSplitArray lines(ReadUtf16File(path));
  const int index = line_number <= 1 ? 0 : line_number - 1;
  if (index >= lines.GetSize()) return {};
  CString line = lines[index];
  return line.Trim();
}

}  // namespace

CString ReadUtf16File(const CString& path) {
  std::ifstream file(path.ToUtf8(), std::ios::binary);
  if (!file) return {};
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (pelmaris::core::DetectByteOrderMark(bytes).length > 0) return CString(pelmaris::core::DecodeText(bytes));
  return CString(pelmaris::core::Utf16LeBytesToUtf16(bytes));
}

CString LastLogLine(CString text) {
  if (text.Right(2) == u"\r\n") text = text.Left(text.GetLength() - 2);
  const int line_feed = text.ReverseFind(u'\n');
  if (line_feed <= 0) return text;
  return text.Mid(line_feed + 1);
}

CString ScriptErrorMessage(const CString& error_text, const CString& script_path) {
  CString line = error_text;
  const int line_end = line.Find(u"\r\n");
  if (line_end > 0) line = line.Left(line_end);
  const int lf = line.Find(u'\n');  // the host may end lines with LF alone
  if (lf > 0) line = line.Left(lf);
  if (line.GetLength() <= script_path.GetLength()) return {};
  line.Trim();
  if (line.IsEmpty() || line.Left(script_path.GetLength()).CompareNoCase(script_path) != 0) return {};

  const int open = line.Find(u'(', script_path.GetLength());
  const int comma = open >= 0 ? line.Find(u',', open) : -1;
  if (comma < 0) return line;
  const CString line_number = line.Mid(open + 1, comma - open - 1);
  const int close = line.Find(u')', comma);
  CString message = close >= 0 ? line.Mid(close + 2) : CString();
  message.Trim();
  return message + u"\n\n" + FileLine(script_path, std::atoi(line_number.ToUtf8().c_str()));
}

CWaitBuildDlg::CWaitBuildDlg(pelmaris::core::Process* process, pid_t process_id)
    : m_pProcess(process), m_nProcessId(process_id) {}

void CWaitBuildDlg::OnInitDialog() { m_nPosition = 0; }

bool CWaitBuildDlg::OnTimer(int timer_id) {
  if (timer_id != kTimerId || HasEnded()) return HasEnded();
  if (m_pProcess && !m_pProcess->IsRunning()) {
    m_nResult = EndCheck();
    m_pProcess = nullptr;
  }
  RefreshStatus();
  m_nPosition = (m_nPosition + 1) % kProgressWrap;
  return HasEnded();
}

void CWaitBuildDlg::RefreshStatus() {
  const CString status = LastLogLine(ReadUtf16File(m_strLogFile));
  if (status != m_strStatus) m_strStatus = status;
}

int CWaitBuildDlg::EndCheck() {
  const CString script_error = ScriptErrorMessage(ReadUtf16File(m_strErrorFile), m_strScriptFile);
  if (!script_error.IsEmpty()) {
    AfxMessageBox(script_error, MB_OK);
    return IDCANCEL;
  }
  if (ReadUtf16File(m_strLogFile).Find(u"total: 0 rows added") >= 0) {
    AfxMessageBox(u"Your cube is empty. Please refine your query:\n\n" + m_strSql, MB_OK);
    return IDCANCEL;
  }
  // A host that died without a script message (killed, crashed, could not read the script)
  // did not build the cube.
  const auto exit_code = m_pProcess->GetExitCode();
  if (exit_code && *exit_code != kScriptCompleted) {
    CString message;
    message.Format(u"The cube could not be built: the script host ended with exit code %d.", *exit_code);
    AfxMessageBox(message, MB_OK | MB_ICONERROR);
    return IDCANCEL;
  }
  return IDOK;
}

void CWaitBuildDlg::OnCancel() {
  TerminateChildScripts(m_nProcessId);
  // The host is started directly here; whatever still runs under another name ends too.
  if (m_pProcess && m_pProcess->IsRunning()) m_pProcess->Terminate();
  if (m_pProcess) m_pProcess->Wait();
  m_pProcess = nullptr;
  m_nResult = IDCANCEL;
}

void SetWaitBuildDialogRunner(WaitBuildDialogRunner runner) { InstalledRunner() = std::move(runner); }

int RunWaitBuildDialog(CWaitBuildDlg& dialog) {
  if (InstalledRunner()) return InstalledRunner()(dialog);
  dialog.OnInitDialog();
  while (!dialog.OnTimer()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(CWaitBuildDlg::kTimerMilliseconds));
  }
  return dialog.GetResult();
}

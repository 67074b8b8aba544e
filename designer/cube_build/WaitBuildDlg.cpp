#include "designer/cube_build/WaitBuildDlg.h"

#include "designer/model/AppServices.h"
#include "designer/model/ScriptHost.h"
#include "platform/core/split_array.h"
#include "platform/core/ui_services.h"

namespace {

// The script ran to its end; anything else that is not an explained failure is still one.
constexpr int kScriptCompleted = 102;
constexpr int kProgressWrap = CWaitBuildDlg::kProgressRange;

CString FileLine(const CString& path, int line_number) {
  const CSplitArray lines(ReadUtf16File(path));
  const int index = line_number <= 1 ? 0 : line_number - 1;
  if (index >= lines.GetSize()) return {};
  CString line = lines[index];
  return line.Trim();
}

}  // namespace

CString LastLogLine(CString text) {
  if (text.Right(2) == u"\r\n") text = text.Left(text.GetLength() - 2);
  const int line_feed = text.ReverseFind(u'\n');
  if (line_feed <= 0) return text;
  return text.Mid(line_feed + 1);
}

CString ScriptErrorMessage(const CString& error_text, const CString& script_path) {
  const auto message = ParseScriptHostMessage(error_text, script_path);
  if (!message) return {};
  // Without "(line, col)" the whole line is the message and the script's first line follows.
  if (!message->has_position) return message->whole_line + u"\n\n" + FileLine(script_path, 1);
  return message->text + u"\n\n" + FileLine(script_path, message->line);
}

CWaitBuildDlg::CWaitBuildDlg(pelmaris::core::Process* process, pid_t process_id)
    : CDialogLogic(IDD), m_pProcess(process), m_nProcessId(process_id) {}

bool CWaitBuildDlg::OnInitDialog() {
  m_nPosition = 0;
  SetTimer(kTimerId, kTimerMilliseconds);
  return true;
}

void CWaitBuildDlg::OnTimer(UINT_PTR timer_id) {
  if (timer_id != kTimerId || HasEnded()) return;
  if (m_pProcess && !m_pProcess->IsRunning()) {
    KillTimer(kTimerId);
    EndDialog(EndCheck());
    m_pProcess = nullptr;
  }
  RefreshStatus();
  m_nPosition = (m_nPosition + 1) % kProgressWrap;
}

void CWaitBuildDlg::RefreshStatus() { m_strStatus = LastLogLine(ReadUtf16File(m_strLogFile)); }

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

bool CWaitBuildDlg::OnCancel() {
  TerminateChildScripts(m_nProcessId);
  // The host is started directly here; whatever still runs under another name ends too.
  if (m_pProcess && m_pProcess->IsRunning()) m_pProcess->Terminate();
  if (m_pProcess) m_pProcess->Wait();
  m_pProcess = nullptr;
  KillTimer(kTimerId);
  EndDialog(IDCANCEL);
  return true;
}

int RunWaitBuildDialog(CWaitBuildDlg& dialog) { return RunModal(dialog); }

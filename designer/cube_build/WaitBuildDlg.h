#pragma once
// The build progress dialog without its window: polls the script process, shows the last line
// the script printed, and when the process has ended decides the outcome from the script's
// files (a script error with its line, an empty cube with the SQL, or success). The designer
// shell puts a window around it (progress bar 1253, status text 1254, Cancel) and calls
// OnTimer every 500 ms.
#include <functional>

#include "platform/core/process.h"

class CWaitBuildDlg {
 public:
  static constexpr int kTimerId = 1;
  static constexpr int kTimerMilliseconds = 500;

  CWaitBuildDlg(pelmaris::core::Process* process, pid_t process_id);

  void OnInitDialog();
  // One tick of timer 1. True when the dialog has ended; GetResult() then tells how.
  bool OnTimer(int timer_id = kTimerId);
  // Ends the script host and the dialog with IDCANCEL.
  void OnCancel();

  bool HasEnded() const { return m_nResult != 0; }
  int GetResult() const { return m_nResult; }
  const CString& GetStatus() const { return m_strStatus; }
  int GetProgressPosition() const { return m_nPosition; }

  CString m_strLogFile;     // the script's standard output (cube.log)
  CString m_strErrorFile;   // its standard error (cube.err)
  CString m_strScriptFile;  // cube.vbs
  CString m_strSql;         // the statements of the build, for the empty-cube message

 private:
  int EndCheck();
  void RefreshStatus();

  pelmaris::core::Process* m_pProcess;
  pid_t m_nProcessId;
  int m_nPosition = 0;
  CString m_strStatus = u"Static";
  int m_nResult = 0;
};

// The first line of the host's error output when it is a script message ("path(line, col)
// text"): the message followed by two line feeds and the trimmed script line. Empty when the
// error text is not about the script.
CString ScriptErrorMessage(const CString& error_text, const CString& script_path);
// The last line of a log text, its final CR LF dropped.
CString LastLogLine(CString text);

// Runs the dialog modally; the designer shell installs its windowed runner. Without one the
// dialog is polled on the calling thread until it ends (no window, no Cancel).
using WaitBuildDialogRunner = std::function<int(CWaitBuildDlg&)>;
void SetWaitBuildDialogRunner(WaitBuildDialogRunner runner);
int RunWaitBuildDialog(CWaitBuildDlg& dialog);

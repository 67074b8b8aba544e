#pragma once
// The build progress dialog without its window: polls the script process, shows the last line
// the script printed, and when the process has ended decides the outcome from the script's
// files (a script error with its line, an empty cube with the SQL, or success). Its window
// (progress bar 1253, status text 1254, Cancel) lives in the designer's ui folder; RunModal
// shows it.
#include "platform/core/dialog_logic.h"
#include "platform/core/process.h"

class CWaitBuildDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 305;
  static constexpr int IDC_PROGRESS = 1253;
  static constexpr int IDC_STATUS = 1254;
  static constexpr UINT_PTR kTimerId = 1;
  static constexpr unsigned kTimerMilliseconds = 500;
  static constexpr int kProgressRange = 100;

  CWaitBuildDlg(pelmaris::core::Process* process, pid_t process_id);

  bool OnInitDialog() override;
  // One tick of timer 1: ends the dialog once the process has ended.
  void OnTimer(UINT_PTR timer_id) override;
  // Ends the script host; the dialog closes with IDCANCEL.
  bool OnCancel() override;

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
  CString m_strStatus;  // empty until the first tick reads the log
};

// The first line of the host's error output when it is a script message ("path(line, col)
// text"): the message followed by two line feeds and the trimmed script line. Empty when the
// error text is not about the script.
CString ScriptErrorMessage(const CString& error_text, const CString& script_path);
// The last line of a log text, its final CR LF dropped.
CString LastLogLine(CString text);

// Runs the dialog modally (RunModal: the window in the designer, polled headless elsewhere).
int RunWaitBuildDialog(CWaitBuildDlg& dialog);

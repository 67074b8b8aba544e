/*
 * Carries one publishing job from the command line to an exit code. Run tests the arguments and
 * the log before it installs m_ui as the current UI services, so later messages have somewhere to
 * go. Dashboard and task file must both load before rendering starts. The variable map built in
 * between is passed to RenderAll and then to RunTask.
 */
#include "dashboard/shell/TaskMode.h"

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <utility>

#include "dashboard/engine/AppendToLog.h"
#include "dashboard/engine/RunTask.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/text_escape.h"
#include "platform/core/ui_services.h"

namespace {

bool CanAppendTo(const CString& path) {
  // O_CREAT makes the log when it is missing, so this test can leave an empty file behind.
  const int fd = ::open(path.ToUtf8().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void Log(const CString& logPath, const CString& text) {
  if (logPath.IsEmpty()) {
    std::cerr << text.ToUtf8() << "\n";
    return;
  }
  AppendToLog(logPath, text + u"\r\n");
}

// The file holds a 32-bit count, then that many key and value pairs. False may leave task partly
// filled, because pairs read before an exception stay in it.
bool ReadTaskFile(const CString& path, TaskMap& task) {
  try {
    CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
    CArchive ar(&file, CArchive::load, 4096);
    std::int32_t count = 0;
    ar >> count;
    if (count < 0) return false;
    for (std::int32_t i = 0; i < count; ++i) {
      CString key;
      CString value;
      ar >> key >> value;
      task.SetAt(key, value);
    }
    ar.Close();
    return true;
  } catch (const CException&) {
    return false;
  }
}

bool EveryReportRendered(const CDashboardDoc& document, const CString& logPath) {
  bool rendered = true;
  for (int i = 0; i < document.m_arrReports.GetSize(); ++i) {
    if (!document.m_arrReports[i]->m_strError.IsEmpty()) rendered = false;
  }
  (void)logPath;  // RenderAll has logged each failure
  return rendered;
}

}  // namespace

int RunTaskMode(const CMyCommandLineInfo& info) { return CTaskModeRun(info).Run(); }

// m_ui takes its path from m_info, which works because m_info is declared, and so initialised,
// first.
CTaskModeRun::CTaskModeRun(CMyCommandLineInfo info) : m_info(std::move(info)), m_ui(m_info.m_strLogFile) {
  m_document.SetServices(m_services);
}

// m_ui is about to be destroyed, so the current services must no longer point to it.
CTaskModeRun::~CTaskModeRun() { pelmaris::core::UiServices::SetCurrent(nullptr); }

int CTaskModeRun::Run() {
  const CMyCommandLineInfo& info = m_info;
  const CString& logPath = info.m_strLogFile;
  if (!info.m_strArgumentProblem.IsEmpty()) {
    std::cerr << info.m_strArgumentProblem.ToUtf8() << "\n";
    // The problem has already gone to stderr, so a log that cannot be opened loses nothing here.
    if (!logPath.IsEmpty() && CanAppendTo(logPath)) Log(logPath, info.m_strArgumentProblem);
    return kTaskNotStarted;
  }
  if (!logPath.IsEmpty() && !CanAppendTo(logPath)) {
    std::cerr << "Could not open the log file: " << logPath.ToUtf8() << "\n";
    return kTaskNotStarted;
  }
  pelmaris::core::UiServices::SetCurrent(&m_ui);

  CDashboardDoc& document = m_document;
  if (!OpenDocumentForTask(document, info.m_strFileName)) {
    Log(logPath, u"Could not open the dashboard: " + pelmaris::core::LogValue(info.m_strFileName));
    return kTaskNotStarted;
  }
  document.SetPathName(info.m_strFileName, false);
  TaskMap task;
  if (!ReadTaskFile(info.m_strTaskFile, task)) {
    Log(logPath, u"Could not read the task file: " + pelmaris::core::LogValue(info.m_strTaskFile));
    return kTaskNotStarted;
  }

  VariableMap variables;
  document.BuildVariableMap(variables);
  document.m_dashboard.RefreshProperties();
  for (int i = 0; i < document.m_arrReports.GetSize(); ++i) document.m_arrReports[i]->RefreshProperties();
  try {
    document.RenderAll(variables, logPath);
  } catch (const CException& error) {
    Log(logPath, u"Could not write the rendered dashboard: " + error.GetErrorMessage());
    return kTaskFailed;
  }
  // Returning here keeps RunTask from being reached, so nothing is published.
  if (!document.VariablesWorkedOutOrReport()) return kTaskFailed;
  const bool rendered = EveryReportRendered(document, logPath);
  // A failed report does not stop the publishing: with one m_strError set and RunTask successful,
  // the run still ends with kTaskFailed.
  const bool published = RunTask(variables, &document, task, logPath, true);
  return rendered && published ? kTaskSucceeded : kTaskFailed;
}

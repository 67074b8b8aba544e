#pragma once
// The unattended publishing run: load the dashboard, read the task file, render, publish.
// Never opens a window; every message goes to the log (stderr without one).
#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/DashboardServices.h"
#include "dashboard/shell/MyCommandLineInfo.h"
#include "dashboard/shell/TaskModeUiServices.h"

// Exit codes of an unattended run.
constexpr int kTaskSucceeded = 0;
constexpr int kTaskNotStarted = 1;  // dashboard, task file or log could not be opened
constexpr int kTaskFailed = 2;      // a report or the publishing failed

// One unattended run: it owns the program's services and the document for the run's life.
class CTaskModeRun {
 public:
  explicit CTaskModeRun(CMyCommandLineInfo info);
  ~CTaskModeRun();
  CTaskModeRun(const CTaskModeRun&) = delete;
  CTaskModeRun& operator=(const CTaskModeRun&) = delete;

  // Loads the dashboard into the document, reads the task file, renders and publishes.
  int Run();

  const CDashboardServices& GetServices() const { return m_services; }
  const CDashboardDoc& GetDocument() const { return m_document; }

 private:
  CMyCommandLineInfo m_info;
  CTaskModeUiServices m_ui;
  // Every dashboard service needs a window: an unattended run fills none, so a call throws.
  CDashboardServices m_services;
  CDashboardDoc m_document;
};

int RunTaskMode(const CMyCommandLineInfo& info);

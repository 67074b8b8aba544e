#pragma once
// A task request (".createtask") as the dashboard program writes it: the dashboard, the cube
// projects it depends on, and the publishing settings.
#include "platform/core/collections.h"
#include "task/CtaskApp.h"

struct TaskRequest {
  CString dashboard;
  CStringArray projects;
  TaskMap pairs;
};

// Throws CException (CFileException, CArchiveException) when the file cannot be opened or read.
TaskRequest ReadTaskRequest(const CString& path);

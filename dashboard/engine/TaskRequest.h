#pragma once
// The request to schedule a publishing task: a ".createtask" file that the task program turns
// into a scheduled task, and the launchers of the suite's other programs.
#include "dashboard/engine/RunTask.h"

// A request's file name ends so; a document keeps such files when it removes its folder.
inline constexpr char kTaskRequestExtension[] = ".createtask";

// Fills the document's cube-to-project map for the cubes of its reports; a cube with no project
// beside it is asked for through the document's chooseProjectFile service.
void FindCubeProjects(CDashboardDoc* document);
// Writes the request (0600, exclusive) into the document's folder; its path, or empty when it
// could not be written.
CString CreateTaskFile(CDashboardDoc* document, const TaskMap& task);
// Writes the request and starts the task program on it; the request goes when the program
// cannot be started.
void CreateTaskRequest(CDashboardDoc* document, const TaskMap& task);

void LaunchBrowser();
void LaunchDesigner();
void LaunchTaskProgram();

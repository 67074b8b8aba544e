#pragma once
// The request to schedule a publishing task: a ".createtask" file that the task program turns
// into a scheduled task, and the launchers of the suite's other programs.
#include <functional>

#include "dashboard/engine/RunTask.h"

// A request's file name ends so; a document keeps such files when it removes its folder.
inline constexpr char kTaskRequestExtension[] = ".createtask";

// Asks the user for a cube's project file (initial: the suggested name); false on Cancel.
using ChooseProjectFile = std::function<bool(const CString& initial, CString& chosen)>;
// The windowed program installs its file dialog; nullptr goes back to ChooseNoProjectFile.
void SetChooseProjectFile(ChooseProjectFile chooser);
// The answer where nobody can be asked (unattended runs): Cancel, so the request goes without
// the cube's project and the message that follows says so.
bool ChooseNoProjectFile(const CString& initial, CString& chosen);

// Fills the document's cube-to-project map for the cubes of its reports.
void FindCubeProjects(CDashboardDoc* document);
// Writes the request (0600, exclusive) into the document's folder; its path, or empty when it
// could not be written.
CString CreateTaskFile(CDashboardDoc* document, const TaskMap& task);
// Writes the request and starts the task program on it.
void CreateTaskRequest(CDashboardDoc* document, const TaskMap& task);

void LaunchBrowser();
void LaunchDesigner();
void LaunchTaskProgram();

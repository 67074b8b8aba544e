#pragma once
// "Export To Dashboard": the report goes on the clipboard, then the one running dashboard is
// asked to paste it, or a new dashboard starts from the clipboard.
#include <filesystem>
#include <functional>

#include "platform/core/cstring.h"

struct DashboardHandOverPlaces {
  std::filesystem::path socket_folder;  // where running dashboards listen
  CString program_folder;               // where the dashboard program is
};
// The hand-over folder and the running program's folder.
DashboardHandOverPlaces DefaultHandOverPlaces();

// copy_report puts the report on the clipboard; false (after its message) ends the command.
void ExportToDashboard(const std::function<bool()>& copy_report,
                       const DashboardHandOverPlaces& places = DefaultHandOverPlaces());

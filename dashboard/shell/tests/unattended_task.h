#pragma once
// The dashboard program run unattended on a task, as the scheduler runs it, with no display:
// the task's key/value file t.dashboardtask, then `dashboard /task:t.dashboardtask
// /log:run.log sales.dashboard` in one folder; what it prints goes to stdout.txt there.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "dashboard/engine/TaskValues.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/process.h"

namespace dashboard_test {

// A task of these keys and values.
inline TaskMap Task(std::initializer_list<std::pair<const char16_t*, CString>> values) {
  TaskMap task;
  for (const auto& [key, value] : values) task.SetAt(key, value);
  return task;
}

inline void WriteTaskFile(const std::filesystem::path& folder, const TaskMap& task) {
  CFile file(CString((folder / "t.dashboardtask").string()), CFile::modeCreate | CFile::modeWrite);
  CArchive ar(&file, CArchive::store);
  ar << static_cast<std::int32_t>(task.GetCount());
  for (const auto& [key, value] : task) ar << key << value;
  ar.Close();
}

// The program's exit code (-1: it did not start).
inline int RunTaskFile(const std::filesystem::path& folder, const std::vector<std::pair<CString, CString>>& environment = {}) {
  const auto path = [&folder](const char* name) { return CString((folder / name).string()); };
  pelmaris::core::ProcessOptions options;
  options.argv = {CString(std::string(PELMARIS_BIN_DIR) + "/dashboard"), u"/task:" + path("t.dashboardtask"),
                  u"/log:" + path("run.log"), path("sales.dashboard")};
  options.environment = {{u"DISPLAY", u""}, {u"WAYLAND_DISPLAY", u""}};
  for (const auto& pair : environment) options.environment.push_back(pair);
  options.stdout_file = path("stdout.txt");
  options.stderr_to_stdout = true;
  pelmaris::core::Process process;
  if (!process.Start(options)) return -1;
  return process.Wait();
}

}  // namespace dashboard_test

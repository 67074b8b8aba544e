/*
 * Makes the dashboard the default program for its document type, but only after three checks: its
 * desktop entry is installed, xdg-mime answers the query, and the answer is blank. Each check that
 * fails ends the work without a change. The output of xdg-mime is collected through a temporary
 * file.
 */
#include "dashboard/shell/RegisterShellFileTypes.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/process.h"

namespace {

namespace fs = std::filesystem;

std::string Environment(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset.
  return value && *value ? value : fallback;
}

// The folders the desktop reads application entries from, the user's first.
std::vector<fs::path> DataFolders() {
  const std::string home = Environment("HOME", "/");
  std::vector<fs::path> folders{Environment("XDG_DATA_HOME", home + "/.local/share")};
  std::string system = Environment("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
  // Empty parts are skipped: "/a::/b" gives "/a" and "/b". After the last part start becomes size
  // + 1, which ends the loop.
  for (std::size_t start = 0; start <= system.size();) {
    std::size_t colon = system.find(':', start);
    if (colon == std::string::npos) colon = system.size();
    if (colon > start) folders.emplace_back(system.substr(start, colon - start));
    start = colon + 1;
  }
  return folders;
}

bool IsEntryInstalled() {
  const std::string name = CString(kDashboardDesktopEntry).ToUtf8();
  std::error_code error;
  for (const fs::path& folder : DataFolders()) {
    if (fs::is_regular_file(folder / "applications" / name, error)) return true;
  }
  return false;
}

// xdg-mime's exit code (-1: not started), its output in output.
int RunXdgMime(std::vector<CString> arguments, std::string& output) {
  char pattern[] = "/tmp/pelmaris-xdg-mime-XXXXXX";
  // mkstemp creates the file and writes its final name into pattern; only the name is needed,
  // since the process is given the path.
  const int fd = ::mkstemp(pattern);
  if (fd < 0) return -1;
  ::close(fd);
  arguments.insert(arguments.begin(), u"xdg-mime");
  pelmaris::core::ProcessOptions options;
  options.argv = std::move(arguments);
  options.stdout_file = CString(std::string(pattern));
  options.stdin_text = std::string();
  pelmaris::core::Process process;
  const int code = process.Start(options) ? process.Wait() : -1;
  // Read after Wait, when the output is complete; if the process did not start, the file is still
  // read and removed.
  std::ifstream in(pattern, std::ios::binary);
  output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  ::unlink(pattern);
  return code;
}

}  // namespace

void RegisterShellFileTypes() {
  if (!IsEntryInstalled()) return;
  std::string current;
  if (RunXdgMime({u"query", u"default", kDashboardMimeType}, current) != 0) return;
  // Any text other than white space names a program already chosen, which is kept.
  if (current.find_first_not_of(" \t\r\n") != std::string::npos) return;
  std::string ignored;
  RunXdgMime({u"default", kDashboardDesktopEntry, kDashboardMimeType}, ignored);
}

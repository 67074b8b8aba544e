#include "platform/core/hand_over_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pelmaris::core {
namespace {

constexpr const char* kPrefix = "dashboard-";
constexpr const char* kSuffix = ".sock";
constexpr const char* kRequest = "PASTE_REPORT";

bool IsPrivateFolder(const std::filesystem::path& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 0777) == 0700;
}

// The pid of a socket name "dashboard-<pid>.sock", or 0.
pid_t PidOfSocketName(const std::string& name) {
  const std::string prefix = kPrefix;
  const std::string suffix = kSuffix;
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return 0;
  }
  const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) return 0;
  return static_cast<pid_t>(std::atol(digits.c_str()));
}

bool IsLiveProcessOfUser(pid_t pid) {
  if (pid <= 0) return false;
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  struct stat info {};
  return ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0 && info.st_uid == ::getuid();
}

void RemoveDeadSockets(const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const pid_t pid = PidOfSocketName(entry.path().filename().string());
    if (pid != 0 && IsOwnSocket(entry.path()) && !IsLiveProcessOfUser(pid)) ::unlink(entry.path().c_str());
  }
}

}  // namespace

std::filesystem::path HandOverFolderPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime ? std::filesystem::path(runtime) / "pelmaris"
                             : std::filesystem::temp_directory_path() / ("pelmaris-" + std::to_string(::getuid()));
}

std::filesystem::path HandOverFolder() {
  const std::filesystem::path folder = HandOverFolderPath();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(folder) ? folder : std::filesystem::path();
}

HandOverServer::~HandOverServer() { Stop(); }

bool HandOverServer::Start(std::function<void()> on_paste, std::filesystem::path folder) {
  Stop();
  if (folder.empty() || !IsPrivateFolder(folder)) return false;
  RemoveDeadSockets(folder);
  path_ = folder / (kPrefix + std::to_string(::getpid()) + kSuffix);
  const int listen_fd = ListenOnSocketFile(path_);
  if (listen_fd < 0) {
    path_.clear();
    return false;
  }
  on_paste_ = std::move(on_paste);
  const auto serve = [this](const std::string& request, int) {
    if (request == kRequest && on_paste_) on_paste_();
  };
  if (listener_.Start(listen_fd, {.max_request = 64, .one_line = true}, serve)) return true;
  Stop();
  return false;
}

void HandOverServer::Stop() {
  listener_.Stop();
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

namespace {

// A connected socket, or -1 when nobody accepted within 1 s.
int ConnectWithin(const std::filesystem::path& socket) {
  sockaddr_un address;
  if (!FillAddress(socket, address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  int result = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (result != 0 && (errno == EINPROGRESS || errno == EAGAIN)) {
    pollfd wait{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    result = ::poll(&wait, 1, 1000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? 0 : -1;
  }
  if (result == 0) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

bool SendPasteRequest(const std::filesystem::path& socket) {
  const int fd = ConnectWithin(socket);
  if (fd < 0) return false;
  const std::string request = std::string(kRequest) + "\n";
  const bool sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  ::close(fd);
  return sent;
}

std::vector<std::filesystem::path> FindRunningDashboards(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> running;
  if (folder.empty() || !IsPrivateFolder(folder)) return running;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const pid_t pid = PidOfSocketName(entry.path().filename().string());
    if (pid == 0 || !IsOwnSocket(entry.path()) || !IsLiveProcessOfUser(pid)) continue;
    const int fd = ConnectWithin(entry.path());
    if (fd < 0) continue;
    ::close(fd);
    running.push_back(entry.path());
  }
  return running;
}

bool SendPasteRequestToRunningDashboard(const std::filesystem::path& folder) {
  if (folder.empty() || !IsPrivateFolder(folder)) return false;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const pid_t pid = PidOfSocketName(entry.path().filename().string());
    if (pid == 0 || !IsOwnSocket(entry.path()) || !IsLiveProcessOfUser(pid)) continue;
    if (SendPasteRequest(entry.path())) return true;
  }
  return false;
}

}  // namespace pelmaris::core

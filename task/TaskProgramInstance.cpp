#include "task/TaskProgramInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr std::size_t kMaxRequest = 4096;
constexpr int kReadTimeoutMs = 1000;

// An abstract socket name (no file to leave behind), one per user and store folder.
sockaddr_un AddressOf(const CString& store_folder, socklen_t& length) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a: the same in every process
  for (const char byte : store_folder.ToUtf8()) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 1099511628211ull;
  }
  const std::string name = "pelmaris-task-" + std::to_string(::getuid()) + "-" + std::to_string(hash);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return address;
}

// A request on the wire: one letter for the job, then its argument.
constexpr std::pair<TaskJob, char> kJobLetters[] = {
    {TaskJob::ShowTaskList, 'L'}, {TaskJob::ShowScheduledTasks, 'S'}, {TaskJob::ImportCreateTaskFile, 'I'}};

std::string Encode(const TaskProgramRequest& request) {
  for (const auto& [job, letter] : kJobLetters) {
    if (job == request.job) return letter + request.argument.ToUtf8();
  }
  return {};
}

std::optional<TaskProgramRequest> Decode(const std::string& text) {
  for (const auto& [job, letter] : kJobLetters) {
    if (!text.empty() && text[0] == letter) return TaskProgramRequest{job, CString(text.substr(1))};
  }
  return std::nullopt;
}

// Abstract names are open to every user of the machine: only our own user's peer counts.
bool PeerIsOurUser(int socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

}  // namespace

std::optional<TaskProgramInstance> TaskProgramInstance::Claim(const CString& store_folder) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::nullopt;
  socklen_t length = 0;
  const sockaddr_un address = AddressOf(store_folder, length);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return TaskProgramInstance(fd);
}

bool TaskProgramInstance::HandOver(const CString& store_folder, const TaskProgramRequest& task_request) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  socklen_t length = 0;
  const sockaddr_un address = AddressOf(store_folder, length);
  const std::string request = Encode(task_request);
  bool delivered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && PeerIsOurUser(fd) &&
                   !request.empty() && request.size() <= kMaxRequest &&
                   ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  ::close(fd);
  return delivered;
}

TaskProgramInstance::TaskProgramInstance(TaskProgramInstance&& other) noexcept
    : socket_(std::exchange(other.socket_, -1)) {}

TaskProgramInstance& TaskProgramInstance::operator=(TaskProgramInstance&& other) noexcept {
  if (this != &other) {
    if (socket_ >= 0) ::close(socket_);
    socket_ = std::exchange(other.socket_, -1);
  }
  return *this;
}

TaskProgramInstance::~TaskProgramInstance() {
  if (socket_ >= 0) ::close(socket_);
}

std::optional<TaskProgramRequest> TaskProgramInstance::TakeRequest() {
  while (true) {
    const int client = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return std::nullopt;
    std::string request;
    char buffer[512];
    pollfd ready{client, POLLIN, 0};
    // The sender writes its whole request and closes at once; a silent one is dropped.
    while (request.size() <= kMaxRequest && ::poll(&ready, 1, kReadTimeoutMs) == 1) {
      const ssize_t count = ::read(client, buffer, sizeof buffer);
      if (count <= 0) break;
      request.append(buffer, static_cast<std::size_t>(count));
    }
    const bool ours = PeerIsOurUser(client);
    ::close(client);
    if (!ours || request.size() > kMaxRequest) continue;
    if (std::optional<TaskProgramRequest> decoded = Decode(request)) return decoded;
  }
}

#include "platform/core/hand_over_listener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace pelmaris::core {
namespace {

using Clock = std::chrono::steady_clock;

// Connections read side by side; more wait in the socket's queue until one of them ends.
constexpr std::size_t kMaxConnections = 16;

struct Connection {
  int fd = -1;
  std::string request;
  Clock::time_point deadline;
};

// Milliseconds until the nearest deadline; -1 (no limit) without connections.
int PollTimeout(const std::vector<Connection>& connections) {
  if (connections.empty()) return -1;
  const auto nearest = std::min_element(connections.begin(), connections.end(),
                                        [](const Connection& a, const Connection& b) { return a.deadline < b.deadline; });
  return MillisecondsLeft(nearest->deadline);
}

enum class Progress { kMore, kWhole, kBroken };

// Reads what has come. A request is whole at its line end, or where the peer ended its side.
Progress ReadMore(Connection& connection, const HandOverListener::Rules& rules) {
  char buffer[512];
  const ssize_t count = ::recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (count < 0) return errno == EAGAIN || errno == EINTR ? Progress::kMore : Progress::kBroken;
  std::string& request = connection.request;
  request.append(buffer, static_cast<std::size_t>(count));
  const std::size_t line_end = rules.one_line ? request.find('\n') : std::string::npos;
  if (line_end != std::string::npos) request.resize(line_end);
  if (request.size() > rules.max_request) return Progress::kBroken;
  if (line_end != std::string::npos || (count == 0 && !rules.one_line)) return Progress::kWhole;
  return count == 0 ? Progress::kBroken : Progress::kMore;
}

}  // namespace

bool PeerIsOurUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<decltype(left)>(left, 0));
}

bool FillAddress(const std::filesystem::path& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof(address.sun_path)) return false;
  std::strcpy(address.sun_path, path.c_str());
  return true;
}

bool IsOwnSocket(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

int ListenOnSocketFile(const std::filesystem::path& path) {
  sockaddr_un address;
  if (!FillAddress(path, address)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  ::unlink(path.c_str());
  // Never open to others, not even between the bind and the chmod.
  const mode_t old_mask = ::umask(0177);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::umask(old_mask);
  if (bound && ::chmod(path.c_str(), 0600) == 0 && ::listen(fd, 8) == 0) return fd;
  ::close(fd);
  if (bound) ::unlink(path.c_str());
  return -1;
}

HandOverListener::~HandOverListener() { Stop(); }

bool HandOverListener::Start(int listen_fd, Rules rules, Handler handler) {
  Stop();
  listen_fd_ = listen_fd;
  if (::fcntl(listen_fd_, F_SETFL, ::fcntl(listen_fd_, F_GETFL) | O_NONBLOCK) != 0 || ::pipe2(wake_fds_, O_CLOEXEC) != 0) {
    Stop();
    return false;
  }
  rules_ = rules;
  handler_ = std::move(handler);
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void HandOverListener::Stop() {
  if (thread_.joinable()) {
    const char wake = 'x';
    (void)!::write(wake_fds_[1], &wake, 1);
    thread_.join();
  }
  for (int* fd : {&listen_fd_, &wake_fds_[0], &wake_fds_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void HandOverListener::Serve() {
  std::vector<Connection> connections;
  for (;;) {
    std::vector<pollfd> fds{{wake_fds_[0], POLLIN, 0}, {connections.size() < kMaxConnections ? listen_fd_ : -1, POLLIN, 0}};
    for (const Connection& connection : connections) fds.push_back({connection.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), PollTimeout(connections)) < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) break;
    // Read before accepting, so that the indices of fds and connections still match.
    const Clock::time_point now = Clock::now();
    for (std::size_t idx = 0; idx < connections.size(); ++idx) {
      Connection& connection = connections[idx];
      const Progress progress = fds[idx + 2].revents != 0 ? ReadMore(connection, rules_) : Progress::kMore;
      if (progress == Progress::kWhole) handler_(connection.request, connection.fd);
      if (progress == Progress::kMore && now < connection.deadline) continue;
      ::close(connection.fd);  // served, broken or too slow
      connection.fd = -1;
    }
    std::erase_if(connections, [](const Connection& connection) { return connection.fd < 0; });
    if (fds[1].revents == 0) continue;
    while (connections.size() < kMaxConnections) {
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) break;
      if (!PeerIsOurUser(fd)) {
        ::close(fd);
        continue;
      }
      connections.push_back({fd, {}, Clock::now() + rules_.deadline});
    }
  }
  for (const Connection& connection : connections) ::close(connection.fd);
}

}  // namespace pelmaris::core

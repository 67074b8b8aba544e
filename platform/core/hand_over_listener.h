#pragma once
// Serves the requests on a listening local socket on a thread of its own. A peer of another user
// is dropped before a byte is read. A request is read until its peer ends it, within one deadline
// for the whole request, and several connections are read side by side, so that neither a slow
// nor a foreign peer holds up a window or the requests of others.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <sys/un.h>

namespace pelmaris::core {

// Whether the other end of a connected local socket runs as this user (SO_PEERCRED): a socket's
// name may be open to every user of the machine.
bool PeerIsOurUser(int fd);
// Milliseconds from now until the deadline, 0 once it has passed: a poll's timeout.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline);

// The address of a socket file; false when the path is too long for one.
bool FillAddress(const std::filesystem::path& path, sockaddr_un& address);
// A socket file of this user (not a link, not another user's): only such a file is connected to.
bool IsOwnSocket(const std::filesystem::path& path);
// A listening socket on a file in one of this user's own folders, 0600, in place of whatever lay
// at that name (the caller knows it is no live listener's); -1 when it cannot be made.
int ListenOnSocketFile(const std::filesystem::path& path);

class HandOverListener {
 public:
  struct Rules {
    std::size_t max_request = 4096;  // a longer request is dropped
    std::chrono::milliseconds deadline{2000};
    bool one_line = false;  // the request ends at its line end, else where the peer ends its side
  };
  // Runs on the listener's thread with a whole request (without its line end) and the connection,
  // still open for an answer; the connection is closed once it returns.
  using Handler = std::function<void(const std::string& request, int connection)>;

  HandOverListener() = default;
  ~HandOverListener();
  HandOverListener(const HandOverListener&) = delete;
  HandOverListener& operator=(const HandOverListener&) = delete;

  // Takes the listening socket (closed by Stop) and serves it until Stop. False when the
  // listener thread cannot be set up; the socket is closed then.
  bool Start(int listen_fd, Rules rules, Handler handler);
  // Stops serving; connections not read whole by then are closed without an answer.
  void Stop();

 private:
  void Serve();

  Rules rules_;
  Handler handler_;
  int listen_fd_ = -1;
  int wake_fds_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace pelmaris::core

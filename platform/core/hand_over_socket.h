#pragma once
// The hand-over socket: a running dashboard listens on a per-user Unix socket for the cube
// browser's request to paste the report it put on the clipboard. Peers of another user are
// refused; the request is the line "PASTE_REPORT" and gets no answer.
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/core/hand_over_listener.h"

namespace pelmaris::core {

// $XDG_RUNTIME_DIR/pelmaris, else pelmaris-<uid> in the temporary folder; created 0700. Empty
// when it cannot be made or is not the user's own private folder.
std::filesystem::path HandOverFolder();
// Where HandOverFolder looks, usable or not (to name it when it is not).
std::filesystem::path HandOverFolderPath();

class HandOverServer {
 public:
  HandOverServer() = default;
  ~HandOverServer();
  HandOverServer(const HandOverServer&) = delete;
  HandOverServer& operator=(const HandOverServer&) = delete;

  // Listens on <folder>/dashboard-<pid>.sock (0600), after removing the sockets of dead pids.
  // on_paste runs on the server's thread for each request; it must queue the work on the UI
  // thread. Each request is read whole within 2 s, beside the others, so that a slow peer holds
  // up none. False when the socket cannot be made.
  bool Start(std::function<void()> on_paste, std::filesystem::path folder = HandOverFolder());
  // Stops listening and removes the socket.
  void Stop();
  const std::filesystem::path& SocketPath() const { return path_; }

 private:
  std::function<void()> on_paste_;
  std::filesystem::path path_;
  HandOverListener listener_;
};

// Sends the paste request to the given socket; false when nobody accepted it within 1 s.
bool SendPasteRequest(const std::filesystem::path& socket);
// The sockets of the running dashboards of this user: owned by the user, of a live pid of
// the user, and accepting a connection within 1 s.
std::vector<std::filesystem::path> FindRunningDashboards(const std::filesystem::path& folder = HandOverFolder());
// Sends it to a running dashboard of this user (socket owned by the user, live pid); false
// when none is running.
bool SendPasteRequestToRunningDashboard(const std::filesystem::path& folder = HandOverFolder());

}  // namespace pelmaris::core

#include "platform/core/hand_over_socket.h"
#include "platform/core/tests/missing_peer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace pelmaris::core {
namespace {

class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pelmaris-handover-XXXXXX";
    folder_ = ::mkdtemp(pattern);  // 0700, the user's own
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  void OnPaste() {
    std::lock_guard lock(mutex_);
    ++pastes_;
    changed_.notify_all();
  }
  // Waits for the count (bounded so that a fault fails instead of hanging).
  bool WaitForPastes(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return pastes_ >= count; });
  }

  std::filesystem::path folder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int pastes_ = 0;
};

TEST_F(HandOver, RequestToTheRunningDashboardPastesAndOtherLinesDoNot) {
  HandOverServer server;
  ASSERT_TRUE(server.Start([this] { OnPaste(); }, folder_));
  struct stat info {};
  ASSERT_EQ(::stat(server.SocketPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(server.SocketPath().filename().string(), "dashboard-" + std::to_string(::getpid()) + ".sock");

  // A stray line is ignored: the paste count moves only with the real request after it.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, server.SocketPath().c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::write(fd, "PASTE_REPORTS\n", 14), 14);
  ::close(fd);
  EXPECT_TRUE(SendPasteRequestToRunningDashboard(folder_));
  ASSERT_TRUE(WaitForPastes(1));
  EXPECT_TRUE(SendPasteRequest(server.SocketPath()));
  ASSERT_TRUE(WaitForPastes(2));
  EXPECT_EQ(pastes_, 2);

  const auto path = server.SocketPath();
  server.Stop();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(SendPasteRequestToRunningDashboard(folder_));
}

TEST_F(HandOver, SocketsOfDeadProcessesAreRemovedAtStart) {
  const auto stale = folder_ / "dashboard-999999999.sock";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, stale.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  EXPECT_FALSE(SendPasteRequestToRunningDashboard(folder_));
  HandOverServer server;
  ASSERT_TRUE(server.Start([] {}, folder_));
  EXPECT_FALSE(std::filesystem::exists(stale));
}

TEST_F(HandOver, PeerOfAnotherUserIsRefused) {
  if (::getuid() != 0) PELMARIS_MISSING_PEER("root, to connect as another user");
  HandOverServer server;
  ASSERT_TRUE(server.Start([this] { OnPaste(); }, folder_));
  // Open the way on purpose so that only the peer check stands between the other user and us.
  ::chmod(folder_.c_str(), 0755);
  ::chmod(server.SocketPath().c_str(), 0666);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    ::_exit(SendPasteRequest(server.SocketPath()) ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The server may drop the other user before or after its line is written, so the sender's own
  // result is not the check; only that it really ran as the other user (3: could not switch).
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 3) << "could not become the other user";
  ::chmod(folder_.c_str(), 0700);
  // Connections are served in order: once ours pastes, the other user's was already dropped.
  EXPECT_TRUE(SendPasteRequest(server.SocketPath()));
  ASSERT_TRUE(WaitForPastes(1));
  EXPECT_EQ(pastes_, 1);
}

// A peer that sends its line a byte every 0.9 s holds up no request beside it, and is dropped at
// the deadline for its whole request, unread.
TEST_F(HandOver, SlowPeerHoldsUpNoOtherRequest) {
  HandOverServer server;
  ASSERT_TRUE(server.Start([this] { OnPaste(); }, folder_));
  const std::string line = "PASTE_REPORT\n";
  std::atomic<std::size_t> slow_sent = 0;
  std::thread slow([&] {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, server.SocketPath().c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      for (const char byte : line) {
        if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1) break;
        ++slow_sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
      }
    }
    ::close(fd);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // connected and under way

  EXPECT_TRUE(SendPasteRequest(server.SocketPath()));
  ASSERT_TRUE(WaitForPastes(1));
  EXPECT_LT(slow_sent, line.size()) << "the request waited for the slow peer's";
  slow.join();
  EXPECT_EQ(pastes_, 1) << "the slow peer was read past the deadline";
}

TEST_F(HandOver, FolderThatIsNotPrivateIsNotUsed) {
  ::chmod(folder_.c_str(), 0755);
  HandOverServer server;
  EXPECT_FALSE(server.Start([] {}, folder_));
  EXPECT_FALSE(SendPasteRequestToRunningDashboard(folder_));
}

}  // namespace
}  // namespace pelmaris::core

// The browser's side of the hand-over, against test peers that listen as a dashboard does.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <thread>

#include "browser/document/tests/browser_test_support.h"
#include "browser/views/DashboardHandOver.h"
#include "platform/core/process.h"

namespace {

namespace fs = std::filesystem;
using browser_test::BrowserTest;

// A listening socket named as the dashboard of pid names its own.
class TestPeer {
 public:
  TestPeer(const fs::path& folder, pid_t pid) : path_(folder / ("dashboard-" + std::to_string(pid) + ".sock")) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
  }
  ~TestPeer() {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  // Everything the sender wrote on connections until one carried data, or until the time.
  std::string ReadRequest() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    timeval wait{3, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    while (std::chrono::steady_clock::now() < give_up) {
      const int connection = ::accept(fd_, nullptr, nullptr);
      if (connection < 0) return {};
      std::string text;
      char buffer[64];
      ssize_t count;
      while ((count = ::read(connection, buffer, sizeof buffer)) > 0) text.append(buffer, count);
      ::close(connection);
      if (!text.empty()) return text;
    }
    return {};
  }

 private:
  fs::path path_;
  int fd_ = -1;
};

class HandOverTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    sockets_ = folder_ / "run";
    programs_ = folder_ / "bin";
    fs::create_directories(sockets_);
    fs::create_directories(programs_);
    ::chmod(sockets_.c_str(), 0700);
  }
  void Export(bool copied = true) {
    ExportToDashboard([&] {
      ++copies_;
      return copied;
    }, {sockets_, CString(programs_.string())});
  }

  browser_test::TempFolder folder_;
  fs::path sockets_;
  fs::path programs_;
  int copies_ = 0;
};

TEST_F(HandOverTest, OneRunningDashboardGetsExactlyTheRequestLine) {
  TestPeer peer(sockets_, ::getpid());
  auto request = std::async(std::launch::async, [&] { return peer.ReadRequest(); });
  Export();
  EXPECT_EQ(request.get(), "PASTE_REPORT\n");
  EXPECT_EQ(copies_, 1);
  EXPECT_TRUE(MessageTexts().empty());
}

// A dashboard that never accepts nor reads costs the browser no wait.
TEST_F(HandOverTest, PeerThatNeverReadsDoesNotHoldTheBrowser) {
  TestPeer deaf(sockets_, ::getpid());
  const auto started = std::chrono::steady_clock::now();
  Export();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  EXPECT_EQ(copies_, 1);
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(HandOverTest, TwoRunningDashboardsGiveTheMessage) {
  pelmaris::core::Process other;
  ASSERT_TRUE(other.Start({{u"/bin/sleep", u"30"}}));
  TestPeer first(sockets_, ::getpid());
  TestPeer second(sockets_, other.GetId());
  Export();
  other.Terminate();
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(MessageTexts()[0].Left(40), CString(u"Multiple instances of Pelmaris Dashboard"));
}

// A socket left by a dead dashboard, and one nobody accepts on, count as none; the browser
// then starts the dashboard beside it with /clipboard, and does not hang.
TEST_F(HandOverTest, WithoutARunningDashboardOneIsStarted) {
  { TestPeer stale(sockets_, 999999); }
  fs::path marker = folder_ / "started";
  const fs::path dashboard = programs_ / "dashboard";
  std::ofstream(dashboard) << "#!/bin/sh\necho \"$@\" > '" << marker.string() << "'\n";
  fs::permissions(dashboard, fs::perms::owner_all);
  const auto started = std::chrono::steady_clock::now();
  Export();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  for (int tries = 0; tries < 100 && !fs::exists(marker); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(browser_test::ReadBytes(marker), "/clipboard\n");
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(HandOverTest, MissingProgramAndFailedCopy) {
  Export();
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(MessageTexts()[0], CString(u"Could not find Pelmaris Dashboard:\r\n") + CString(programs_.string()) + u"/dashboard");

  // A failed copy ends the command after its own message: nothing is sent.
  ui().ClearMessages();
  TestPeer peer(sockets_, ::getpid());
  Export(false);
  EXPECT_TRUE(MessageTexts().empty());
}

}  // namespace

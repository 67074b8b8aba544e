#pragma once
// An xdg-open first on PATH that writes down each address it is asked to open, and what the
// help commands must open: the help page of this build tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/percent_encoding.h"
#include "platform/ui/testing/gui_test.h"

class StubOpener {
 public:
  StubOpener() : folder_(pelmaris::ui::testing::TestHome() + "/opener"), path_before_(std::getenv("PATH")) {
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "xdg-open") << "#!/bin/sh\necho \"$1\" >> \"" << Log() << "\"\n";
    std::filesystem::permissions(folder_ / "xdg-open", std::filesystem::perms::owner_all);
    std::filesystem::remove(Log());
    ::setenv("PATH", (folder_.string() + ":" + path_before_).c_str(), 1);
  }
  ~StubOpener() { ::setenv("PATH", path_before_.c_str(), 1); }
  StubOpener(const StubOpener&) = delete;
  StubOpener& operator=(const StubOpener&) = delete;

  // The addresses opened so far, one a line, once lines of them were written (the opener runs
  // detached).
  std::string Opened(std::size_t lines) const {
    std::string text;
    pelmaris::ui::testing::PumpUntil(
        [&] {
          std::ifstream in(Log());
          text.assign(std::istreambuf_iterator<char>(in), {});
          return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines;
        },
        5000);
    return text;
  }

 private:
  std::string Log() const { return (folder_ / "opened.txt").string(); }

  std::filesystem::path folder_;
  std::string path_before_;
};

// The address names the rendered README of this build tree, which exists.
inline void ExpectHelpPage(const std::string& address) {
  const std::string scheme = "file://";
  ASSERT_EQ(address.rfind(scheme, 0), 0u) << address;
  const std::filesystem::path page = pelmaris::core::PercentDecode(CString(address.substr(scheme.size()))).ToUtf8();
  const std::filesystem::path built = std::filesystem::path(PELMARIS_BIN_DIR).parent_path() / "share/doc/pelmaris/index.html";
  ASSERT_TRUE(std::filesystem::is_regular_file(page)) << address;
  EXPECT_TRUE(std::filesystem::equivalent(page, built)) << address;
  std::ifstream in(page);
  const std::string html(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(html.find("<title>Pelmaris for Linux</title>"), std::string::npos);
  EXPECT_NE(html.find("<table>"), std::string::npos);  // the README's tables are rendered
}

#pragma once
// An xdg-open first on PATH while the object lives, so that nothing a test opens reaches the
// machine's own programs. It writes down each address it is asked to open, unless the test gives
// it another body (an opener that finds no program, say).
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>

namespace pelmaris::testing {

class StubOpener {
 public:
  // The stub lives in folder (created). Any user may run it and add to its log: a program the
  // test starts for an unprivileged user opens through it too.
  explicit StubOpener(std::filesystem::path folder)
      : folder_(std::move(folder)), path_before_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    namespace fs = std::filesystem;
    fs::create_directories(folder_);
    fs::permissions(folder_, fs::perms::all);
    std::ofstream(Log(), std::ios::trunc);
    fs::permissions(Log(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    SetBody("echo \"$1\" >> \"" + Log() + "\"");
    ::setenv("PATH", (folder_.string() + ":" + path_before_).c_str(), 1);
  }
  ~StubOpener() { ::setenv("PATH", path_before_.c_str(), 1); }
  StubOpener(const StubOpener&) = delete;
  StubOpener& operator=(const StubOpener&) = delete;

  // From now on the opener runs body (a shell script; the address is $1).
  void SetBody(const std::string& body) const {
    namespace fs = std::filesystem;
    const fs::path opener = folder_ / "xdg-open";
    std::ofstream(opener, std::ios::trunc) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(opener, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  }

  // The addresses opened so far, one a line, once lines of them are written or after ten seconds
  // (the opener runs detached). Between looks wait() runs: a windowed test pumps its events there.
  std::string Opened(std::size_t lines, const std::function<void()>& wait = Sleep) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string text = Read();
    while (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) < lines &&
           std::chrono::steady_clock::now() < end) {
      wait();
      text = Read();
    }
    return text;
  }

  const std::filesystem::path& Folder() const { return folder_; }

 private:
  static void Sleep() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
  std::string Log() const { return (folder_ / "opened.txt").string(); }
  std::string Read() const {
    std::ifstream in(Log(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path folder_;
  std::string path_before_;
};

}  // namespace pelmaris::testing

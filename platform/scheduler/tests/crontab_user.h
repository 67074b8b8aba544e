#pragma once
// A real crontab for a test. As root it is a throwaway user's, made here and removed with its
// crontab when the object goes; otherwise it is the caller's own, given back as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace pelmaris::testing {

class CrontabUser {
 public:
  // The throwaway user is named name_prefix and the process id; the listings go through files
  // in the folder scratch.
  CrontabUser(const std::string& name_prefix, std::string scratch) : scratch_(std::move(scratch)) {
    if (::geteuid() == 0) {
      name_ = name_prefix + std::to_string(::getpid());
      ready_ = Shell("useradd -M -d /tmp -s /bin/sh " + name_) == 0;
      return;
    }
    had_crontab_ = Shell("crontab -l >/dev/null 2>&1") == 0;
    saved_ = Text();
    ready_ = true;
  }
  ~CrontabUser() {
    if (!name_.empty()) {
      Shell("crontab -u " + name_ + " -r >/dev/null 2>&1; userdel " + name_);
    } else if (had_crontab_) {
      Install(saved_);
      EXPECT_EQ(Text(), saved_);
    } else {
      Shell("crontab -r >/dev/null 2>&1");
    }
  }
  CrontabUser(const CrontabUser&) = delete;
  CrontabUser& operator=(const CrontabUser&) = delete;

  // False when the throwaway user could not be made.
  bool Ready() const { return ready_; }
  // The user to schedule for; empty for the caller's own crontab.
  const std::string& Name() const { return name_; }

  std::string Text() const {
    const std::string out = scratch_ + "/crontab.txt";
    Shell("crontab " + UserOption() + "-l >'" + out + "' 2>/dev/null");
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Install(const std::string& text) const {
    const std::string in = scratch_ + "/crontab.in";
    std::ofstream(in, std::ios::binary | std::ios::trunc) << text;
    return Shell("crontab " + UserOption() + "'" + in + "'") == 0;
  }

 private:
  static int Shell(const std::string& command) { return std::system(command.c_str()); }
  std::string UserOption() const { return name_.empty() ? "" : "-u " + name_ + " "; }

  std::string scratch_;
  std::string name_;
  bool ready_ = false;
  bool had_crontab_ = false;
  std::string saved_;
};

}  // namespace pelmaris::testing

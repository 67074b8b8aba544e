#pragma once
// Settings and data folders of the test program's own (XDG_CONFIG_HOME, XDG_DATA_HOME), removed
// at exit, so tests never touch the user's settings.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/core/profile.h"

namespace pelmaris::core::testing {

// `pattern` ends in XXXXXX (mkdtemp); false when the folder cannot be made.
inline bool IsolateHome(std::string pattern, const char16_t* profile_name) {
  if (!::mkdtemp(pattern.data())) return false;
  ::setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
  ::setenv("XDG_DATA_HOME", pattern.c_str(), 1);
  static const std::string* const folder = new std::string(pattern);  // outlives every destructor
  std::atexit([] { std::filesystem::remove_all(*folder); });
  SetProfileName(profile_name);
  return true;
}

// A fresh folder of one test's own (`pattern` ends in XXXXXX), with its data and settings
// under it; the test removes it. Empty when it cannot be made.
inline std::filesystem::path NewTestHome(std::string pattern) {
  if (!::mkdtemp(pattern.data())) return {};
  const std::filesystem::path home = pattern;
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  return home;
}

}  // namespace pelmaris::core::testing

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

}  // namespace pelmaris::core::testing

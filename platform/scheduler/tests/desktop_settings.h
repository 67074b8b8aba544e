#pragma once
// A desktop's locale settings, data folders and ODBC settings for a test: the given ones set,
// every other LANG, LANGUAGE, LC_*, LOCPATH, ODBCINI, ODBCSYSINI and XDG_* variable unset, and
// all as they were when the object goes.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace pelmaris::testing {

class DesktopSettings {
 public:
  using Settings = std::vector<std::pair<std::string, std::string>>;

  explicit DesktopSettings(const Settings& settings = {}) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      const std::size_t equals = text.find('=');
      if (equals != std::string::npos && IsDesktopName(text.substr(0, equals))) {
        saved_.emplace_back(text.substr(0, equals), text.substr(equals + 1));
      }
    }
    for (const auto& [name, value] : saved_) ::unsetenv(name.c_str());
    for (const auto& [name, value] : settings) {
      ::setenv(name.c_str(), value.c_str(), 1);
      set_.push_back(name);
    }
  }
  ~DesktopSettings() {
    for (const std::string& name : set_) ::unsetenv(name.c_str());
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  DesktopSettings(const DesktopSettings&) = delete;
  DesktopSettings& operator=(const DesktopSettings&) = delete;

 private:
  static bool IsDesktopName(const std::string& name) {
    return name == "LANG" || name == "LANGUAGE" || name == "LOCPATH" || name == "ODBCINI" || name == "ODBCSYSINI" ||
           name.rfind("LC_", 0) == 0 || name.rfind("XDG_", 0) == 0;
  }

  Settings saved_;
  std::vector<std::string> set_;
};

}  // namespace pelmaris::testing

#pragma once
// Users' locales compiled with localedef into a folder of the test program, so a test needs none
// of them installed on the machine.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/locale.h"

namespace pelmaris::testing {

// Sets environment variables (nullptr unsets one) and puts the old values back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      Set(name, value);
    }
  }
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Set(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  static void Set(const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Compiles `language` ("pl_PL") in UTF-8 into folder/<language>.UTF-8; false when localedef or
// the locale's source is missing.
inline bool CompileLocale(const std::filesystem::path& folder, const std::string& language) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path target = folder / (language + ".UTF-8");
  const std::string command = "localedef -i " + language + " -f UTF-8 '" + target.string() + "' >/dev/null 2>&1";
  // localedef ends with 1 on mere warnings: the compiled files are what counts.
  std::system(command.c_str());
  return std::filesystem::exists(target / "LC_TIME") && std::filesystem::exists(target / "LC_NUMERIC");
}

// One folder of compiled locales for the whole test program, removed when it ends.
class CompiledLocales {
 public:
  static CompiledLocales& Get() {
    static CompiledLocales locales;
    return locales;
  }
  ~CompiledLocales() { std::filesystem::remove_all(folder_); }
  CompiledLocales(const CompiledLocales&) = delete;
  CompiledLocales& operator=(const CompiledLocales&) = delete;

  // The folder for LOCPATH, with `language` compiled into it on first use; nullopt when it
  // cannot be compiled.
  std::optional<std::filesystem::path> Folder(const std::string& language) {
    if (!std::filesystem::exists(folder_ / (language + ".UTF-8") / "LC_TIME") && !CompileLocale(folder_, language)) {
      return std::nullopt;
    }
    return folder_;
  }

  // The locale service's settings for a user whose LANG names `language` in UTF-8.
  std::optional<core::Locale> Read(const std::string& language) {
    const auto folder = Folder(language);
    if (!folder) return std::nullopt;
    const std::string name = language + ".UTF-8";
    ScopedEnvironment environment({{"LOCPATH", folder->c_str()}, {"LC_ALL", nullptr}, {"LC_NUMERIC", nullptr},
                                   {"LC_TIME", nullptr}, {"LC_MONETARY", nullptr}, {"LC_CTYPE", nullptr},
                                   {"LANG", name.c_str()}});
    return core::Locale::FromEnvironment();
  }

 private:
  CompiledLocales()
      : folder_(std::filesystem::temp_directory_path() / ("pelmaris-locales-" + std::to_string(getpid()))) {}

  std::filesystem::path folder_;
};

}  // namespace pelmaris::testing

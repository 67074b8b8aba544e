#pragma once
// A locale whose decimal symbol is ",", for code that must ignore the process locale.
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/tests/compiled_locales.h"

namespace pelmaris::testing {

// Compiles de_DE (UTF-8) into `folder`, for a LOCPATH when the system has not installed it.
inline bool CompileGermanLocale(const std::filesystem::path& folder) { return CompileLocale(folder, "de_DE"); }

// Selects de_DE for LC_NUMERIC, compiling it first when the system lacks it.
inline bool SelectCommaLocale() {
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return true;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("pelmaris-locale-" + std::to_string(getpid()));
  const bool compiled = CompileGermanLocale(folder);
  if (compiled) setenv("LOCPATH", folder.c_str(), 1);
  const bool selected = compiled && std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  std::filesystem::remove_all(folder);  // a selected locale is already loaded
  return selected;
}

}  // namespace pelmaris::testing

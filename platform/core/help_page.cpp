#include "platform/core/help_page.h"

#include <filesystem>

#include "platform/core/percent_encoding.h"
#include "platform/core/program_folder.h"

namespace pelmaris::core {

namespace {

// Relative to the program folder's parent; docs/CMakeLists.txt puts the page there.
constexpr char kHelpPage[] = "share/doc/pelmaris/index.html";

}  // namespace

CString GetHelpPagePath() {
  const std::filesystem::path page =
      (std::filesystem::path(GetProgramFolder().ToUtf8()).parent_path() / kHelpPage).lexically_normal();
  return CString(page.string());
}

CString GetHelpPageAddress() { return FileUrlFromPath(GetHelpPagePath()); }

}  // namespace pelmaris::core

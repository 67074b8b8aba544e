#include "platform/core/help_page.h"

#include <filesystem>

#include "platform/core/percent_encoding.h"
#include "platform/core/program_folder.h"

namespace pelmaris::core {

namespace {

// Relative to the program folder's parent; docs/CMakeLists.txt puts the page there.
constexpr char kHelpPage[] = "share/doc/pelmaris/index.html";

}  // namespace

CString GetHelpPageAddress() {
  const std::filesystem::path page =
      (std::filesystem::path(GetProgramFolder().ToUtf8()).parent_path() / kHelpPage).lexically_normal();
  CString address = u"file://";
  for (const std::filesystem::path& part : page.relative_path()) {
    address += u"/" + PercentEncode(CString(part.string()));
  }
  return address;
}

}  // namespace pelmaris::core

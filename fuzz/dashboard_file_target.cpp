#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "dashboard/engine/DashboardDoc.h"
#include "fuzz/archive_reader.h"
#include "platform/core/ui_services.h"

namespace pelmaris::fuzz {
namespace {

// Each document makes (and removes) a private folder under the local data folder: a scratch
// one here, never the user's, removed when the program ends.
class ScratchDataHome {
 public:
  ScratchDataHome()
      : folder_(std::filesystem::temp_directory_path() / ("pelmaris_fuzz_dashboard_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_);
    ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
  }
  ~ScratchDataHome() {
    std::error_code ignored;  // a folder left in the temporary folder is harmless
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace

void FuzzDashboardFile(Input input) {
  static const ScratchDataHome data_home;
  auto& ui = core::GetHeadlessUiServices();
  core::UiServices::SetCurrent(&ui);
  ui.SetLogSink([](std::string_view) {});  // refusals are expected; only crashes count
  ui.ClearMessages();
  CDashboardDoc document;
  LoadThenStore(input, [&document](CArchive& ar) { document.Serialize(ar); });
}

}  // namespace pelmaris::fuzz

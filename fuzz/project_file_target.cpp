#include <vector>

#include "designer/model/TarnwickDoc.h"
#include "fuzz/fuzz_targets.h"
#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"
#include "platform/core/ui_services.h"

namespace pelmaris::fuzz {

void FuzzProjectFile(Input input) {
  auto& ui = core::GetHeadlessUiServices();
  core::UiServices::SetCurrent(&ui);
  ui.SetLogSink([](std::string_view) {});  // refusals are expected; only crashes count
  ui.ClearMessages();
  CTarnwickDoc doc;
  try {
    CMemFile file(std::vector<std::uint8_t>(input.begin(), input.end()));
    CArchive in(&file, CArchive::load);
    doc.Serialize(in);
  } catch (const CUserException&) {
    return;  // refused with its message, as a damaged file is
  }
  CMemFile copy;
  CArchive out(&copy, CArchive::store);
  doc.Serialize(out);
  out.Close();
}

}  // namespace pelmaris::fuzz

// The build progress dialog never shows its template's status text: the status line stays
// empty until the first tick has read the script's log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <wx/stattext.h>

#include "designer/cube_build/WaitBuildDlg.h"
#include "designer/cube_build/ui/CubeBuildWindows.h"
#include "platform/core/process.h"
#include "platform/core/text_codec.h"
#include "platform/ui/testing/gui_test.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

TEST(BuildProgressStatusTest, FirstStatusIsTheLogsLineNeverTheTemplateText) {
  RegisterCubeBuildWindows();
  const std::string folder = ui_testing::TestHome() + "/status";
  std::filesystem::create_directories(folder);
  pelmaris::core::Process sleeper;
  pelmaris::core::ProcessOptions options;
  options.argv = {u"/bin/sleep", u"30"};
  ASSERT_TRUE(sleeper.Start(options));
  CWaitBuildDlg logic(&sleeper, sleeper.GetId());
  logic.m_strLogFile = CString(folder + "/cube.log");
  std::vector<wxString> seen;
  ui_testing::WhenModal([&](wxWindow* dialog) {
    auto* label = static_cast<wxStaticText*>(dialog->FindWindow(CWaitBuildDlg::IDC_STATUS));
    seen.push_back(label->GetLabel());  // before the first tick
    std::ofstream(folder + "/cube.log", std::ios::binary)
        << pelmaris::core::Utf16ToUtf16LeBytes(u"Generating cube...\r\n500 rows added\r\n");
    ui_testing::PumpUntil([&] {
      if (seen.back() != label->GetLabel()) seen.push_back(label->GetLabel());
      return label->GetLabel() == "500 rows added";
    }, 5000);
    ui_testing::Click(dialog->FindWindow(IDCANCEL));
  });
  EXPECT_EQ(RunModal(logic), IDCANCEL);
  sleeper.Terminate();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "");
  EXPECT_EQ(seen.back(), "500 rows added");
  for (const wxString& status : seen) EXPECT_NE(status, "Static");
}

}  // namespace

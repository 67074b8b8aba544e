// The cube build's dialog windows on real processes.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>

#include <wx/gauge.h>
#include <wx/stattext.h>

#include "designer/cube_build/ui/CubeBuildWindows.h"
#include "designer/cube_build/WaitBuildDlg.h"
#include "designer/cube_build/WaitDlg.h"
#include "platform/core/process.h"
#include "platform/core/text_codec.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

std::string Folder() {
  const std::string folder = ui_testing::TestHome() + "/build";
  std::filesystem::create_directories(folder);
  return folder;
}

void WriteUtf16(const std::string& path, const CString& text) {
  const std::string bytes = pelmaris::core::Utf16ToUtf16LeBytes(text.Str());
  std::ofstream(path, std::ios::binary) << bytes;
}

bool IsAlive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t after_name = text.rfind(')');
  return after_name != std::string::npos && text.size() > after_name + 2 && text[after_name + 2] != 'Z';
}

// A parent shell running a host named "cscript", as the build starts it.
struct ScriptHost {
  ScriptHost() {
    // A copy, not a link: the host is found by the name of its program file.
    std::filesystem::copy_file("/bin/sleep", Folder() + "/cscript", std::filesystem::copy_options::overwrite_existing);
    pelmaris::core::ProcessOptions options;
    options.argv = {u"/bin/sh", u"-c", CString(Folder() + "/cscript 60; true")};
    EXPECT_TRUE(process.Start(options));
    ui_testing::PumpUntil([&] { return !pelmaris::core::FindChildProcesses(process.GetId(), u"cscript").empty(); }, 5000);
    const auto children = pelmaris::core::FindChildProcesses(process.GetId(), u"cscript");
    host = children.empty() ? -1 : children[0].pid;
  }
  pelmaris::core::Process process;
  pid_t host = -1;
};

class BuildWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterCubeBuildWindows(); }
};

TEST_F(BuildWindowsTest, BuildDialogShowsTheLastLogLineAndCancelEndsTheHost) {
  ScriptHost script;
  ASSERT_GT(script.host, 0);
  CWaitBuildDlg logic(&script.process, script.process.GetId());
  logic.m_strLogFile = CString(Folder() + "/cube.log");
  logic.m_strErrorFile = CString(Folder() + "/cube.err");
  logic.m_strScriptFile = CString(Folder() + "/cube.vbs");
  wxString status;
  int progress = -1;
  ui_testing::WhenModal([&](wxWindow* dialog) {
    WriteUtf16(Folder() + "/cube.log", u"Generating cube...\r\n500 rows added\r\n1,000 rows added\r\n");
    auto* label = static_cast<wxStaticText*>(dialog->FindWindow(CWaitBuildDlg::IDC_STATUS));
    ui_testing::PumpUntil([&] { return label->GetLabel() == "1,000 rows added"; }, 5000);
    status = label->GetLabel();
    progress = static_cast<wxGauge*>(dialog->FindWindow(CWaitBuildDlg::IDC_PROGRESS))->GetValue();
    ui_testing::Screenshot("build_progress_dialog");
    ui_testing::Click(dialog->FindWindow(IDCANCEL));
  });
  EXPECT_EQ(RunModal(logic), IDCANCEL);
  EXPECT_EQ(status, "1,000 rows added");
  EXPECT_GT(progress, 0);
  EXPECT_TRUE(ui_testing::PumpUntil([&] { return !IsAlive(script.host); }, 5000));
}

TEST_F(BuildWindowsTest, BuildDialogCloseBoxIsCancel) {
  ScriptHost script;
  CWaitBuildDlg logic(&script.process, script.process.GetId());
  logic.m_strLogFile = CString(Folder() + "/none.log");
  ui_testing::WhenModal([](wxWindow* dialog) { dialog->Close(); });
  EXPECT_EQ(RunModal(logic), IDCANCEL);
  EXPECT_TRUE(ui_testing::PumpUntil([&] { return !IsAlive(script.host); }, 5000));
}

// A host message about the script without "(line, col)" (it could not be read, say) still
// shows the script's first line under it, as every script error does.
TEST_F(BuildWindowsTest, BuildErrorWithoutPositionShowsTheScriptsFirstLine) {
  const std::string script = Folder() + "/cube.vbs";
  WriteUtf16(script, u"Dim oCube\r\nSet oCube = Nothing\r\n");
  WriteUtf16(Folder() + "/cube.err", CString(script) + u" could not be read\r\n");
  WriteUtf16(Folder() + "/cube.log", u"");
  pelmaris::core::Process ended;
  pelmaris::core::ProcessOptions options;
  options.argv = {u"/bin/true"};
  ASSERT_TRUE(ended.Start(options));
  ended.Wait();
  CWaitBuildDlg logic(&ended, ended.GetId());
  logic.m_strLogFile = CString(Folder() + "/cube.log");
  logic.m_strErrorFile = CString(Folder() + "/cube.err");
  logic.m_strScriptFile = CString(script);
  auto& services = pelmaris::ui::CWinAppEx::Get()->GetUiServices();
  services.ClearMessages();
  EXPECT_EQ(RunModal(logic), IDCANCEL);
  ASSERT_EQ(services.GetMessages().size(), 1u);
  EXPECT_EQ(services.GetMessages()[0].text, CString(script) + u" could not be read\n\nDim oCube");
}

TEST_F(BuildWindowsTest, WaitDialogEndsWithItsProcessAndRefusesEscapeWithoutCancel) {
  pelmaris::core::Process ended;
  pelmaris::core::ProcessOptions options;
  options.argv = {u"/bin/true"};
  ASSERT_TRUE(ended.Start(options));
  ended.Wait();
  CWaitDlg done(&ended);
  EXPECT_EQ(RunModal(done), IDOK);

  CWaitDlg nothing(nullptr);
  EXPECT_EQ(RunModal(nothing), IDCANCEL);

  ScriptHost script;
  CWaitDlg waiting(&script.process);
  waiting.m_strMessage = u"Reading the databases of the server...";
  waiting.m_bCancelAllowed = false;
  bool cancel_shown = true;
  bool open_after_escape = false;
  wxString message;
  ui_testing::WhenModal([&](wxWindow* dialog) {
    ui_testing::Pump(100);
    cancel_shown = dialog->FindWindow(IDCANCEL)->IsShown();
    message = static_cast<wxStaticText*>(dialog->FindWindow(CWaitDlg::IDC_MESSAGE))->GetLabel();
    ui_testing::Screenshot("wait_dialog_without_cancel");
    ui_testing::PressKey(dialog, WXK_ESCAPE);
    ui_testing::Pump(300);
    open_after_escape = dialog->IsShown();
    script.process.Terminate();  // the job ends: the next tick closes the dialog
  });
  EXPECT_EQ(RunModal(waiting), IDOK);
  EXPECT_FALSE(cancel_shown);
  EXPECT_TRUE(open_after_escape);
  EXPECT_EQ(message, "Reading the databases of the server...");
}

}  // namespace

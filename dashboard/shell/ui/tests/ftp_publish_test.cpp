// "Upload via FTP" run interactively from the main window's ribbon: the dialog driven by real
// events, the wait dialog, a loopback FTP peer, and the password kept only encrypted; the window
// opened again (as at the program's next start) shows the stored password and uploads with it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/shell/DocumentCommands.h"
#include "dashboard/shell/FTPDlg.h"
#include "dashboard/shell/PublishCommands.h"
#include "dashboard/shell/WaitDlg.h"
#include "dashboard/shell/ui/DashboardApp.h"
#include "dashboard/shell/ui/MainFrame.h"
#include "dashboard/shell/ui/tests/windowed_services.h"
#include "platform/core/text_codec.h"
#include "platform/mail/tests/loopback_peer.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"

namespace {

namespace fs = std::filesystem;
namespace ui_testing = pelmaris::ui::testing;
using pelmaris::testing_peers::LoopbackPeer;
using pelmaris::testing_peers::ReadAll;

constexpr const char* kSecret = "Zq7-secret \"pw\"";

bool FileHolds(const fs::path& file, const std::string& bytes) { return ReadAll(file).find(bytes) != std::string::npos; }

// Every file below folder that holds the secret, as UTF-8 or UTF-16LE.
std::vector<std::string> FilesWithSecret(const fs::path& folder) {
  const std::string wide = pelmaris::core::Utf16ToUtf16LeBytes(CString(kSecret).Str());
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied)) {
    if (!entry.is_regular_file()) continue;
    if (FileHolds(entry.path(), kSecret) || FileHolds(entry.path(), wide)) found.push_back(entry.path().string());
  }
  return found;
}

bool SecretInProcessList() {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    if (FileHolds(entry.path() / "cmdline", kSecret)) return true;
  }
  return false;
}

// As the program starts on the file: a fresh template and window.
CDashboardDoc& OpenInWindow(const CString& path) {
  auto* app = pelmaris::ui::CWinAppEx::Get();
  app->AddDocTemplate(nullptr);
  app->AddDocTemplate(CDashboardApp::MakeDocTemplate(WindowedServices()));
  EXPECT_NE(app->OpenDocumentFile(path), nullptr);
  ui_testing::ShowAndWait(app->GetMainFrame());
  ui_testing::Pump(200);
  return *static_cast<CDashboardDoc*>(app->GetDocTemplate()->GetDocument());
}

void ClickRibbon(UINT id) {
  auto& ribbon = static_cast<CMainFrame*>(pelmaris::ui::CWinAppEx::Get()->GetMainFrame())->GetRibbon();
  const wxRect rect = ribbon.GetButtonRect(static_cast<int>(id));
  ui_testing::Click(ribbon.FindButtonBar(static_cast<int>(id)), rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 3));
  ui_testing::Pump(200);
}

TEST(FtpPublish, DialogDrivenUploadKeepsThePasswordEncryptedAndReadsItBack) {
  InstallDashboardWindows();
  const fs::path home = ui_testing::TestHome();
  const fs::path root = home / "ftproot";
  fs::create_directories(root);
  LoopbackPeer peer;
  ::setenv("FTP_FIXTURE_PASSWORD", kSecret, 1);
  ASSERT_TRUE(peer.Start({"/usr/bin/python3", (std::filesystem::path(SHELL_TEST_DIR) / "ftp_fixture.py").string(), root.string()}, home / "ftp.out"));
  ::unsetenv("FTP_FIXTURE_PASSWORD");

  const CString path((home / "Sales.dashboard").string());
  {
    CDashboardDoc saved;
    ASSERT_TRUE(saved.OnNewDocument());
    ASSERT_TRUE(saved.OnSaveDocument(path));
  }
  CDashboardDoc* doc = &OpenInWindow(path);
  ClickRibbon(ID_REFRESH_ALL);
  auto& services = pelmaris::ui::CWinAppEx::Get()->GetUiServices();
  bool secret_on_a_command_line = false;
  bool wait_dialog_seen = false;
  // Watches for the wait dialog and for curl's command line while the upload runs.
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    secret_on_a_command_line = secret_on_a_command_line || SecretInProcessList();
    for (wxWindow* top : wxTopLevelWindows) {
      if (!top->FindWindow(CWaitDlg::IDC_PROGRESS) || wait_dialog_seen) continue;
      wait_dialog_seen = true;
      ui_testing::Screenshot("dashboard_ftp_wait");
    }
  });

  services.QueueAnswer(IDNO);  // "Success! ... run this task automatically?"
  ui_testing::WhenModal([&](wxWindow* dialog) {
    const auto type = [&](int id, const wxString& text) {
      auto* edit = static_cast<wxTextCtrl*>(dialog->FindWindow(id));
      ui_testing::Click(edit);
      edit->SelectAll();
      ui_testing::TypeText(edit, text);
    };
    type(CFTPDlg::IDC_SERVER, "127.0.0.1");
    type(CFTPDlg::IDC_PORT, std::to_string(peer.Port()));
    type(CFTPDlg::IDC_USERNAME, "u");
    type(CFTPDlg::IDC_PASSWORD, kSecret);
    watch.Start(20);
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  // The run is over once it has said how it went: the page is there before its last checks.
  const auto said = services.GetMessages().size();
  ClickRibbon(ID_UPLOAD_VIA_FTP);
  ui_testing::PumpUntil([&] { return services.GetMessages().size() > said; }, 30000);
  watch.Stop();
  ASSERT_TRUE(fs::exists(root / "Sales.htm")) << (services.GetMessages().empty() ? CString() : services.GetMessages().back().text).ToUtf8();
  EXPECT_EQ(ReadAll(root / "Sales.htm"), ReadAll(fs::path((doc->m_strTempFolder + u"/result.htm").ToUtf8())));
  ASSERT_FALSE(services.GetMessages().empty());
  EXPECT_EQ(services.GetMessages().back().text.Left(8), CString(u"Success!"));
  EXPECT_TRUE(wait_dialog_seen);
  EXPECT_FALSE(secret_on_a_command_line);
  EXPECT_EQ(FilesWithSecret(home), std::vector<std::string>{});

  // The next start shows the stored password and uploads again with it.
  fs::remove(root / "Sales.htm");
  doc = &OpenInWindow(path);
  ClickRibbon(ID_REFRESH_ALL);
  services.QueueAnswer(IDNO);
  wxString password_shown;
  ui_testing::WhenModal([&](wxWindow* dialog) {
    password_shown = static_cast<wxTextCtrl*>(dialog->FindWindow(CFTPDlg::IDC_PASSWORD))->GetValue();
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  const auto said_before = services.GetMessages().size();
  ClickRibbon(ID_UPLOAD_VIA_FTP);
  ui_testing::PumpUntil([&] { return services.GetMessages().size() > said_before; }, 30000);
  EXPECT_EQ(password_shown, wxString::FromUTF8(kSecret));
  EXPECT_TRUE(fs::exists(root / "Sales.htm"));
  EXPECT_EQ(FilesWithSecret(home), std::vector<std::string>{});
  pelmaris::ui::CWinAppEx::Get()->AddDocTemplate(nullptr);
  ui_testing::Pump(50);
}

}  // namespace

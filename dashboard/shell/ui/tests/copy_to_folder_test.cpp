// Copy To Folder from the dashboard's window onto a site whose page cannot be replaced: the
// message names the page and the reason, and the embedded file replaced before it is put back.
// A run that waits for another run's turn at the folder keeps the window answering.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/stc/stc.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

#include "dashboard/engine/CopyCommit.h"
#include "dashboard/engine/PublishingTurn.h"
#include "dashboard/engine/tests/immutable_file.h"
#include "dashboard/shell/CopyToFolderDlg.h"
#include "dashboard/shell/PublishCommands.h"
#include "dashboard/shell/WaitDlg.h"
#include "dashboard/shell/ui/tests/dashboard_window_test.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/ui/menu_ids.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CopyToFolderTest : public DashboardWindowTest {
 protected:
  // A dashboard saved in a folder of the test's home, made by make, and an empty site folder
  // beside it; the site's path.
  std::filesystem::path SiteOfASavedDashboard(const std::string& folder_name, const std::function<void(CDashboardDoc&)>& make = {}) {
    const std::filesystem::path folder = ui_testing::TestHome() + "/" + folder_name;
    std::filesystem::create_directories(folder / "site");
    path_ = CString((folder / "copy.dashboard").string());
    CDashboardDoc doc;
    doc.OnNewDocument();
    if (make) make(doc);
    EXPECT_TRUE(doc.OnSaveDocument(path_));
    return folder / "site";
  }

  // Copy To Folder from the ribbon onto the destination, `in_dialog` acting on the dialog before
  // its OK; the one message the run showed, or "" (a failure) when it showed none or several.
  std::string CopyToFolderMessage(const std::filesystem::path& destination, const std::function<void(wxDialog*)>& in_dialog = {}) {
    app_->GetUiServices().ClearMessages();
    ui_testing::WhenModalWith(CCopyToFolderDlg::IDC_DEST_FILE, [&](wxDialog* dialog) {
      static_cast<wxStyledTextCtrl*>(dialog->FindWindow(CCopyToFolderDlg::IDC_DEST_FILE))->SetText(wxString::FromUTF8(destination.string()));
      if (in_dialog) in_dialog(dialog);
      ui_testing::Click(dialog->FindWindow(IDOK));
    });
    ClickRibbon(ID_COPY_TO_FOLDER);
    ui_testing::PumpUntil([&] { return !app_->GetUiServices().GetMessages().empty(); }, 5000);
    const auto messages = app_->GetUiServices().GetMessages();
    EXPECT_EQ(messages.size(), 1u);
    return messages.size() == 1 ? std::string(messages[0].text.ToUtf8()) : std::string();
  }
};

TEST_F(CopyToFolderTest, APageThatCannotBeReplacedLeavesTheSiteAsTheLastRunLeftIt) {
  const std::filesystem::path site = SiteOfASavedDashboard("copy to Łódź", [](CDashboardDoc& doc) {
    auto css = std::make_unique<CFileDependency>();
    css->m_strName = u"style.css";
    css->m_data = {'n', 'e', 'w'};
    css->m_nSize = 3;
    doc.m_arrFileDependencies.Add(std::move(css));
  });
  std::ofstream(site / "page.htm") << "old page";
  std::ofstream(site / "style.css") << "old style";
  const ImmutableFile locked(site / "page.htm");
  if (!locked.Made()) PELMARIS_MISSING_PEER("root on a file system that takes chattr +i");
  Open();
  const std::string shown = CopyToFolderMessage(site / "page.htm", [](wxDialog* dialog) {
    auto* dependencies = static_cast<wxCheckBox*>(dialog->FindWindow(CCopyToFolderDlg::IDC_COPY_DEPENDENCIES));
    if (!dependencies->GetValue()) ui_testing::Click(dependencies);
  });
  EXPECT_NE(shown.find("\"" + (site / "page.htm").string() + "\" \r\n\r\nerror 1: Operation not permitted"), std::string::npos) << shown;
  EXPECT_EQ(FileText(site / "page.htm"), "old page");
  EXPECT_EQ(FileText(site / "style.css"), "old style");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(site), std::filesystem::directory_iterator()), 2);
}

// A shared folder (sticky bit) whose page belongs to another user, published from the window as
// the user nobody (the test's own effective user for the click): the message says why, the
// program goes on and nothing of the run stays in the folder.
TEST_F(CopyToFolderTest, ASharedFolderWhosePageIsAnotherUsersIsRefusedWithTheReason) {
  if (::geteuid() != 0) PELMARIS_MISSING_PEER("root, to publish as the user nobody");
  namespace fs = std::filesystem;
  const fs::path site = SiteOfASavedDashboard("shared Łódź");
  std::ofstream(site / "page.htm") << "another user's page";
  fs::permissions(site / "page.htm", fs::perms(0666));
  fs::permissions(site, fs::perms::all | fs::perms::sticky_bit);
  Open();
  // The document's pages readable by nobody, as a user's own would be.
  for (fs::path at = Doc().m_strTempFolder.ToUtf8(); at != at.root_path(); at = at.parent_path()) {
    fs::permissions(at, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  }
  for (const auto& entry : fs::directory_iterator(Doc().m_strTempFolder.ToUtf8())) {
    fs::permissions(entry.path(), fs::perms::others_read, fs::perm_options::add);
  }
  // And the settings nobody's own.
  for (const auto& entry : fs::recursive_directory_iterator(ui_testing::TestHome() + "/config")) ::chown(entry.path().c_str(), 65534, 65534);
  ::chown((ui_testing::TestHome() + "/config").c_str(), 65534, 65534);
  // And a data folder of nobody's own, where nobody's runs take their turns.
  const fs::path data = ui_testing::TestHome() + "/data-nobody";
  fs::create_directories(data);
  ::chown(data.c_str(), 65534, 65534);
  ASSERT_NE(std::getenv("XDG_DATA_HOME"), nullptr);
  const std::string own_data = std::getenv("XDG_DATA_HOME");
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  ASSERT_EQ(::setegid(65534), 0);
  ASSERT_EQ(::seteuid(65534), 0);
  const std::string shown = CopyToFolderMessage(site / "page.htm");
  ASSERT_EQ(::seteuid(0), 0);
  ASSERT_EQ(::setegid(0), 0);
  ::setenv("XDG_DATA_HOME", own_data.c_str(), 1);
  EXPECT_NE(shown.find("\"" + (site / "page.htm").string() + "\" \r\n\r\nerror 1: Operation not permitted\r\nThe file belongs to another "
                       "user and its folder is shared (sticky bit)"),
            std::string::npos)
      << shown;
  EXPECT_EQ(FileText(site / "page.htm"), "another user's page");
  EXPECT_EQ(std::distance(fs::directory_iterator(site), fs::directory_iterator()), 1);
}

// In a shared folder (sticky bit) the user nobody has made the page's name a link to a file of
// ours: Copy To Folder from the window refuses it, naming the link and why, and the file the
// link names stays as it was.
TEST_F(CopyToFolderTest, ALinkAnotherUserPlantedInASharedFolderIsRefusedWithTheReason) {
  if (::geteuid() != 0) PELMARIS_MISSING_PEER("root, to plant a link as the user nobody");
  namespace fs = std::filesystem;
  const fs::path site = SiteOfASavedDashboard("planted Łódź");
  const fs::path notes = site.parent_path() / "notes.txt";
  std::ofstream(notes) << "my notes";
  fs::permissions(site, fs::perms::all | fs::perms::sticky_bit);
  fs::create_symlink(notes, site / "page.htm");
  ASSERT_EQ(::lchown((site / "page.htm").c_str(), 65534, 65534), 0);
  Open();
  const std::string shown =
      CopyToFolderMessage(site / "page.htm", [](wxDialog*) { ui_testing::Screenshot("dashboard_copy_into_a_planted_link"); });
  EXPECT_NE(shown.find("error 13: Permission denied\r\nThe link \"" + (site / "page.htm").string() + "\" belongs to another user"),
            std::string::npos)
      << shown;
  EXPECT_EQ(FileText(notes), "my notes");
  EXPECT_EQ(std::distance(fs::directory_iterator(site), fs::directory_iterator()), 1);
}

// Another run of the user holds the folder's turn for three seconds: meanwhile the window answers (its
// timer ticks) and the wait dialog says what the run waits for; then the run publishes.
TEST_F(CopyToFolderTest, ARunWaitingForTheFoldersTurnKeepsTheWindowAnswering) {
  namespace fs = std::filesystem;
  const fs::path site = SiteOfASavedDashboard("turns Łódź");
  Open();
  auto& services = app_->GetUiServices();
  services.ClearMessages();
  services.QueueAnswer(IDNO);  // "Success! ... run this task automatically?"

  std::string turns;
  CString error;
  ASSERT_TRUE(PublishingTurn::OwnFolder(turns, error)) << error.ToUtf8();
  const UniqueFd folder(::open(site.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  auto held = std::make_unique<PublishingTurn>(turns, CopyTurnName(folder.Get()));
  ASSERT_TRUE(held->Take(std::chrono::milliseconds(0), error)) << error.ToUtf8();
  std::atomic<bool> released = false;
  int ticks_while_held = 0;
  wxString wait_caption;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (released) return;
    ++ticks_while_held;
    for (wxWindow* top : wxTopLevelWindows) {
      if (!top->FindWindow(CWaitDlg::IDC_PROGRESS) || !wait_caption.empty()) continue;
      wait_caption = static_cast<wxTopLevelWindow*>(top)->GetTitle();
      ui_testing::Screenshot("dashboard_copy_waits_for_its_turn");
    }
  });
  std::jthread other_run;
  ui_testing::WhenModalWith(CCopyToFolderDlg::IDC_DEST_FILE, [&](wxDialog* dialog) {
    static_cast<wxStyledTextCtrl*>(dialog->FindWindow(CCopyToFolderDlg::IDC_DEST_FILE))->SetText(wxString::FromUTF8((site / "page.htm").string()));
    watch.Start(50);
    other_run = std::jthread([&] {
      std::this_thread::sleep_for(std::chrono::seconds(3));
      released = true;
      held.reset();
    });
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  ClickRibbon(ID_COPY_TO_FOLDER);
  ui_testing::PumpUntil([&] { return !services.GetMessages().empty(); }, 20000);
  watch.Stop();
  other_run = {};
  EXPECT_GE(ticks_while_held, 20);  // about 60 in three seconds; none while the window is held
  EXPECT_EQ(wait_caption, "Waiting for another run...");
  const auto messages = services.GetMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text.Left(8), CString(u"Success!")) << messages[0].text.ToUtf8();
  EXPECT_TRUE(fs::exists(site / "page.htm"));
}

}  // namespace

// Copy To Folder from the dashboard's window onto a site whose page cannot be replaced: the
// message names the page and the reason, and the embedded file replaced before it is put back.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/stc/stc.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dashboard/engine/tests/immutable_file.h"
#include "dashboard/shell/CopyToFolderDlg.h"
#include "dashboard/shell/PublishCommands.h"
#include "dashboard/shell/ui/tests/dashboard_window_test.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/ui/menu_ids.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CopyToFolderTest : public DashboardWindowTest {};

TEST_F(CopyToFolderTest, APageThatCannotBeReplacedLeavesTheSiteAsTheLastRunLeftIt) {
  const std::filesystem::path folder = ui_testing::TestHome() + "/copy to Łódź";
  const std::filesystem::path site = folder / "site";
  std::filesystem::create_directories(site);
  path_ = CString((folder / "copy.dashboard").string());
  {
    CDashboardDoc doc;
    doc.OnNewDocument();
    auto css = std::make_unique<CFileDependency>();
    css->m_strName = u"style.css";
    css->m_data = {'n', 'e', 'w'};
    css->m_nSize = 3;
    doc.m_arrFileDependencies.Add(std::move(css));
    ASSERT_TRUE(doc.OnSaveDocument(path_));
  }
  std::ofstream(site / "page.htm") << "old page";
  std::ofstream(site / "style.css") << "old style";
  const ImmutableFile locked(site / "page.htm");
  if (!locked.Made()) PELMARIS_MISSING_PEER("root on a file system that takes chattr +i");
  Open();
  app_->GetUiServices().ClearMessages();

  ui_testing::WhenModalWith(CCopyToFolderDlg::IDC_DEST_FILE, [&](wxDialog* dialog) {
    static_cast<wxStyledTextCtrl*>(dialog->FindWindow(CCopyToFolderDlg::IDC_DEST_FILE))->SetText(wxString::FromUTF8((site / "page.htm").string()));
    auto* dependencies = static_cast<wxCheckBox*>(dialog->FindWindow(CCopyToFolderDlg::IDC_COPY_DEPENDENCIES));
    if (!dependencies->GetValue()) ui_testing::Click(dependencies);
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  ClickRibbon(ID_COPY_TO_FOLDER);
  ui_testing::PumpUntil([&] { return !app_->GetUiServices().GetMessages().empty(); }, 5000);
  const auto messages = app_->GetUiServices().GetMessages();
  ASSERT_EQ(messages.size(), 1u);
  const std::string shown = messages[0].text.ToUtf8();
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
  const fs::path folder = ui_testing::TestHome() + "/shared Łódź";
  const fs::path site = folder / "site";
  fs::create_directories(site);
  path_ = CString((folder / "copy.dashboard").string());
  {
    CDashboardDoc doc;
    doc.OnNewDocument();
    ASSERT_TRUE(doc.OnSaveDocument(path_));
  }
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
  app_->GetUiServices().ClearMessages();
  ui_testing::WhenModalWith(CCopyToFolderDlg::IDC_DEST_FILE, [&](wxDialog* dialog) {
    static_cast<wxStyledTextCtrl*>(dialog->FindWindow(CCopyToFolderDlg::IDC_DEST_FILE))->SetText(wxString::FromUTF8((site / "page.htm").string()));
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  ASSERT_EQ(::setegid(65534), 0);
  ASSERT_EQ(::seteuid(65534), 0);
  ClickRibbon(ID_COPY_TO_FOLDER);
  ui_testing::PumpUntil([&] { return !app_->GetUiServices().GetMessages().empty(); }, 5000);
  ASSERT_EQ(::seteuid(0), 0);
  ASSERT_EQ(::setegid(0), 0);
  const auto messages = app_->GetUiServices().GetMessages();
  ASSERT_EQ(messages.size(), 1u);
  const std::string shown = messages[0].text.ToUtf8();
  EXPECT_NE(shown.find("\"" + (site / "page.htm").string() + "\" \r\n\r\nerror 1: Operation not permitted\r\nThe file belongs to another "
                       "user and its folder is shared (sticky bit)"),
            std::string::npos)
      << shown;
  EXPECT_EQ(FileText(site / "page.htm"), "another user's page");
  EXPECT_EQ(std::distance(fs::directory_iterator(site), fs::directory_iterator()), 1);
}

}  // namespace

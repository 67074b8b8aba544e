#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dashboard/shell/SendToDlg.h"
#include "dashboard/shell/SendViaDlg.h"
#include "platform/core/ui_services.h"

namespace {

TEST(SendToDlg, RecipientsBothWays) {
  const struct {
    const char16_t* in;
    int mode;
    const char16_t* list;
    const char16_t* file;
    const char16_t* out;
  } cases[] = {
      {u" a@x; b@x ,\n a@x,,c@x ", CSendToDlg::kList, u"a@x\r\nb@x\r\nc@x", u"", u"a@x, b@x, c@x"},
      {u"", CSendToDlg::kList, u"", u"", u""},
      {u"\"Doe, John\" <j@x.test>, k@x.test;\"Doe, John\" <j@x.test>", CSendToDlg::kList, u"\"Doe, John\" <j@x.test>\r\nk@x.test", u"",
       u"\"Doe, John\" <j@x.test>, k@x.test"},
      {u" [/nonexistent/list.txt] ", CSendToDlg::kFile, u"", u"/nonexistent/list.txt", nullptr},
  };
  for (const auto& c : cases) {
    CSendToDlg dlg(c.in);
    EXPECT_EQ(dlg.m_nMode, c.mode);
    EXPECT_EQ(dlg.m_strList, CString(c.list));
    EXPECT_EQ(dlg.m_strFile, CString(c.file));
    if (c.out == nullptr) continue;
    ASSERT_TRUE(dlg.OnOK());
    EXPECT_EQ(dlg.m_strRecipients, CString(c.out));
  }
}

TEST(SendToDlg, FileModeNeedsAnExistingFile) {
  auto& headless = pelmaris::core::GetHeadlessUiServices();
  headless.ClearMessages();
  CSendToDlg dlg(u"[/nonexistent/list.txt]");
  EXPECT_FALSE(dlg.OnOK());
  ASSERT_EQ(headless.GetMessages().size(), 1u);
  EXPECT_EQ(headless.GetMessages()[0].text, CString(u"Could not find this file:\r\n/nonexistent/list.txt"));
  // A folder holds no recipients.
  dlg.m_strFile = CString(std::filesystem::temp_directory_path().string());
  EXPECT_FALSE(dlg.OnOK());
  EXPECT_EQ(headless.GetMessages().size(), 2u);
  const auto path = std::filesystem::temp_directory_path() / ("pelmaris-rcpt-" + std::to_string(::getpid()) + ".txt");
  std::ofstream(path) << "a@x\n";
  dlg.m_strFile = CString(path.string());
  EXPECT_TRUE(dlg.OnOK());
  EXPECT_EQ(dlg.m_strRecipients, u"[" + CString(path.string()) + u"]");
  std::filesystem::remove(path);
}

TEST(SendEmailDlg, BlankRecipientsAreRefusedAndNoAuthenticationEmptiesCredentials) {
  auto& headless = pelmaris::core::GetHeadlessUiServices();
  headless.ClearMessages();
  CString blank = u"   ";
  EXPECT_FALSE(CheckEmailRecipients(blank));
  ASSERT_EQ(headless.GetMessages().size(), 1u);
  EXPECT_EQ(headless.GetMessages()[0].text, CString(u"Please enter a recipient's email address."));
  CString some = u"  a@x ";
  EXPECT_TRUE(CheckEmailRecipients(some));
  EXPECT_EQ(some, CString(u"a@x"));

  CSendViaDlg via;
  via.m_strUsername = u"u";
  via.m_strPassword = u"p";
  via.OnNoAuthentication();
  EXPECT_EQ(via.m_strUsername + via.m_strPassword, CString(u"up"));
  via.m_bNoAuthentication = true;
  via.OnNoAuthentication();
  EXPECT_TRUE(via.m_strUsername.IsEmpty() && via.m_strPassword.IsEmpty());
  EXPECT_FALSE(via.IsControlEnabled(1040) || via.IsControlEnabled(1041));
  // Unticking makes them editable again but does not bring the values back.
  via.m_bNoAuthentication = false;
  via.OnNoAuthentication();
  EXPECT_TRUE(via.IsControlEnabled(1040) && via.IsControlEnabled(1041));
  EXPECT_TRUE(via.m_strUsername.IsEmpty());
}

}  // namespace

// The dashboard's dialog windows driven by real events under Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <wx/button.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/app.h>
#include <wx/timer.h>

#include "dashboard/shell/CopyToFolderDlg.h"
#include "dashboard/shell/FTPDlg.h"
#include "dashboard/shell/GmailDlg.h"
#include "dashboard/shell/SendEmailDlg.h"
#include "dashboard/shell/SendToDlg.h"
#include "dashboard/shell/SendViaDlg.h"
#include "dashboard/shell/WaitDlg.h"
#include "dashboard/shell/ui/DashboardDialogWindows.h"
#include "platform/core/folders.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;
using ui_testing::WhenModalWith;

// Fixture for tests that drive modal dialogs with real events. RunModal returns when the dialog
// closes, so a test first hands WhenModal a callback that types, clicks and closes. What the
// callback sees is copied into locals, because most checks come after RunModal, when the dialog is
// no longer on screen.
class DialogWindowsTest : public ::testing::Test {
 protected:
  // Registration has to come before a test opens a dialog. The message record outlives a single
  // test, so it is cleared here; later checks count its entries or take the first one.
  void SetUp() override {
    RegisterDashboardDialogWindows();
    Services().ClearMessages();
  }
  static pelmaris::ui::WindowedUiServices& Services() { return pelmaris::ui::testing::Boxes(); }
  // A wxTextCtrl or a one-line editor.
  static wxTextEntryBase* Edit(wxWindow* dialog, int id) { return dynamic_cast<wxTextEntryBase*>(dialog->FindWindow(id)); }
};

// A child that runs until it is ended.
pelmaris::core::Process LongChild() {
  pelmaris::core::Process child;
  pelmaris::core::ProcessOptions options;
  // Ten minutes is far longer than a test takes, so the child does not end by itself while a
  // dialog is being looked at.
  options.argv = {u"/bin/sleep", u"600"};
  // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
  // function that returns one.
  EXPECT_TRUE(child.Start(options));
  return child;
}

// The child runs until the dialog has been looked at: on a loaded machine a child of fixed
// length could end before the dialog was even shown.
TEST_F(DialogWindowsTest, WaitDialogClosesByItselfWhenTheChildEnds) {
  pelmaris::core::Process child = LongChild();
  // The dialog is given a pointer to the child, so the child is declared first and is destroyed
  // last.
  CWaitDlg dlg(&child);
  dlg.m_bCancelAllowed = false;
  dlg.m_strCaption = u"Uploading dashboard...";
  // These start as the opposite of what is expected, so the test fails if the callback never runs.
  bool cancel_shown = true;
  bool open_after_escape = false;
  wxString caption;
  int progress = 0;
  ui_testing::WhenModal([&](wxWindow* dialog) {
    // Gives the gauge time to leave zero before its value is read below.
    ui_testing::Pump(600);
    cancel_shown = dialog->FindWindow(IDCANCEL)->IsShown();
    caption = static_cast<wxDialog*>(dialog)->GetTitle();
    ui_testing::PressKey(dialog, WXK_ESCAPE);
    ui_testing::Pump(200);
    // With cancelling not allowed, Escape must leave the dialog open; the button being hidden is
    // not enough.
    open_after_escape = dialog->IsShown();
    progress = static_cast<wxGauge*>(dialog->FindWindow(CWaitDlg::IDC_PROGRESS))->GetValue();
    ui_testing::Screenshot("dashboard_wait_dialog");
    // Nothing in the callback closes the dialog. Ending the child does, and that path must give
    // IDOK.
    child.Terminate();
  });
  EXPECT_EQ(RunModal(dlg), IDOK);
  EXPECT_FALSE(child.IsRunning());
  EXPECT_FALSE(cancel_shown);
  EXPECT_TRUE(open_after_escape);
  EXPECT_EQ(caption, "Uploading dashboard...");
  EXPECT_GT(progress, 0);
}

// Enter, pressed on the dialog as a user does, ends a wait for a process that still runs.
TEST_F(DialogWindowsTest, EnterEndsTheWaitForAProcess) {
  pelmaris::core::Process child = LongChild();
  CWaitDlg dlg(&child);
  // This hides Cancel and blocks Escape, as the test above shows, but Enter must still work.
  dlg.m_bCancelAllowed = false;
  ui_testing::WhenModal([&](wxWindow* dialog) {
    ui_testing::Pump(300);
    ui_testing::PressKey(dialog, WXK_RETURN);
    // Waits for the dialog to hide, with a limit, so that a dialog that ignores Enter does not
    // hold the callback forever.
    ui_testing::PumpUntil([&] { return !dialog->IsShown(); }, 5000);
  });
  EXPECT_EQ(RunModal(dlg), IDOK);
  // Only the wait has ended, not the process, so the test has to end the child itself.
  EXPECT_TRUE(child.IsRunning());
  child.Terminate();
}

TEST_F(DialogWindowsTest, FtpDialogInsertsAVariableFromItsMenuAtTheCaret) {
  CFTPDlg dlg;
  // The order matters: the menu lists the names as added, so index 1 is "today".
  for (const char16_t* name : {u"projectname", u"today", u"region"}) dlg.m_arrVariableNames.Add(name);
  dlg.m_settings.server = u"ftp.example";
  dlg.m_settings.destFile = u"/pub/.htm";
  std::vector<ui_testing::PopupItem> items;
  wxString inserted;
  wxString undone;
  ui_testing::WhenModal([&](wxWindow* dialog) {
    auto* dest = static_cast<wxStyledTextCtrl*>(dialog->FindWindow(CFTPDlg::IDC_DEST_FILE));
    EXPECT_EQ(Edit(dialog, CFTPDlg::IDC_PORT)->GetHint(), "<Leave blank if default>");
    ui_testing::Click(dest);
    // The click moves the caret too, so the position is set after it. "/pub/" takes positions 0 to
    // 4, which puts 5 just before the dot.
    dest->GotoPos(5);  // before ".htm"
    // The first function opens the menu, the second gets its entries and returns the index to
    // choose: 1 for "today" when there are three, otherwise -1, which is no index. The entries are
    // kept for the checks after the dialog.
    items = ui_testing::InPopup([&] { ui_testing::Click(dialog->FindWindow(CVariableMenuDlg::IDC_VARIABLE_BUTTON)); },
                                [](const std::vector<ui_testing::PopupItem>& seen) { return seen.size() == 3 ? 1 : -1; });
    // Waits for the text to change, since the insertion may come after the popup has closed.
    ui_testing::PumpUntil([&] { return dest->GetValue() != "/pub/.htm"; }, 5000);
    inserted = dest->GetValue();
    ui_testing::Screenshot("dashboard_ftp_dialog");
    // A single undo must take out the whole inserted variable, not just its last character.
    ui_testing::PressKey(dest, 'Z', wxMOD_CONTROL);
    ui_testing::Pump(100);
    undone = dest->GetValue();
    // Puts the variable back after the undo, so that OK stores the path with it in m_settings.
    dest->ChangeValue(inserted);
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  EXPECT_EQ(RunModal(dlg), IDOK);
  // Fatal, because the next lines index items[1].
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].label, "today");
  EXPECT_EQ(items[1].id, 32801);
  EXPECT_EQ(inserted, "/pub/[pelmarisvariable:today].htm");
  EXPECT_EQ(undone, "/pub/.htm");
  EXPECT_EQ(dlg.m_settings.destFile, CString(u"/pub/[pelmarisvariable:today].htm"));
  EXPECT_EQ(dlg.m_settings.server, CString(u"ftp.example"));
}

TEST_F(DialogWindowsTest, EmailDialogRefusesBlankRecipients) {
  // False gives the plain email form, in which the Blogger link is hidden; the next test passes
  // true.
  CSendEmailDlg dlg(false);
  dlg.m_strCaption = u"Send via Email";
  dlg.m_settings.server = u"smtp.example";
  dlg.m_settings.subject = u"Sales";
  bool open_after_ok = false;
  ui_testing::WhenModal([&](wxWindow* dialog) {
    EXPECT_FALSE(dialog->FindWindow(CSendEmailDlg::IDC_BLOGGER_WEBSITE)->IsShown());
    // Three spaces count as blank. The field reads as empty after OK, so the dialog trims the text
    // before it tests it.
    Edit(dialog, CSendEmailDlg::IDC_RECIPIENTS)->ChangeValue("   ");
    ui_testing::Click(dialog->FindWindow(IDOK));
    ui_testing::Pump(200);
    open_after_ok = dialog->IsShown();
    EXPECT_EQ(Edit(dialog, CSendEmailDlg::IDC_RECIPIENTS)->GetValue(), "");
    ui_testing::Screenshot("dashboard_send_email_dialog");
    // The refused OK leaves the dialog open, so Cancel is needed for RunModal to return.
    ui_testing::Click(dialog->FindWindow(IDCANCEL));
  });
  EXPECT_EQ(RunModal(dlg), IDCANCEL);
  EXPECT_TRUE(open_after_ok);
  const auto messages = Services().GetMessages();
  // Exactly one message: the refusal is reported once, and Cancel adds nothing.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, CString(u"Please enter a recipient's email address."));
}

TEST_F(DialogWindowsTest, BlogModeAndTheNestedDialogs) {
  CSendEmailDlg dlg(true);
  dlg.m_strCaption = u"Publish to Blogger";
  dlg.m_strRecipientsLabel = u"Blogger's secret email address:";
  dlg.m_settings.to = u"secret@blogger.example";
  dlg.m_settings.server = u"smtp.example";
  // Filled in so that their removal by the nested dialog can be seen at the end.
  dlg.m_settings.username = u"me";
  dlg.m_settings.password = u"pw";
  bool subject_enabled = true;
  bool blogger_shown = false;
  wxString server_after;
  ui_testing::WhenModal([&](wxWindow* dialog) {
    subject_enabled = dialog->FindWindow(CSendEmailDlg::IDC_SUBJECT)->IsEnabled();
    blogger_shown = dialog->FindWindow(CSendEmailDlg::IDC_BLOGGER_WEBSITE)->IsShown();
    ui_testing::Screenshot("dashboard_blog_dialog");
    // Registered before the click that opens the nested dialog, and tied to control 1037 so that
    // the callback gets that dialog and not the outer one, which is modal as well.
    WhenModalWith(1037, [&](wxWindow* via) {
      Edit(via, 1037)->ChangeValue("mail.example");
      ui_testing::Click(via->FindWindow(1044));  // no authentication: the credentials go
      // Turning authentication off empties field 1040 and disables 1041; the wait lets that happen
      // before OK is clicked.
      ui_testing::PumpUntil([&] { return Edit(via, 1040)->GetValue().empty(); }, 3000);
      EXPECT_FALSE(via->FindWindow(1041)->IsEnabled());
      ui_testing::Screenshot("dashboard_send_via_dialog");
      ui_testing::Click(via->FindWindow(IDOK));
    });
    ui_testing::Click(dialog->FindWindow(CSendEmailDlg::IDC_SERVER_MORE));
    // The nested OK must carry its server into the outer field before the outer OK stores the
    // settings.
    ui_testing::PumpUntil([&] { return Edit(dialog, CSendEmailDlg::IDC_SERVER)->GetValue() == "mail.example"; }, 3000);
    server_after = Edit(dialog, CSendEmailDlg::IDC_SERVER)->GetValue();
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  EXPECT_EQ(RunModal(dlg), IDOK);
  EXPECT_FALSE(subject_enabled);
  EXPECT_TRUE(blogger_shown);
  EXPECT_EQ(server_after, "mail.example");
  EXPECT_TRUE(dlg.m_settings.noAuthentication);
  // Both credentials were set at the start, so empty values here show that the nested choice
  // reached the outer settings.
  EXPECT_TRUE(dlg.m_settings.username.IsEmpty() && dlg.m_settings.password.IsEmpty());
}

// "Edit..." without a path: Yes makes the editor's file in the product's own temporary folder
// and shows it as the path; Cancel removes it while it is still empty.
TEST_F(DialogWindowsTest, EditWithoutAPathShowsTheEditorsNewFile) {
  const std::filesystem::path opener = std::filesystem::path(pelmaris::core::GetProductFolder().ToUtf8()) / "opener";
  std::filesystem::create_directories(opener);
  // Takes the place of the desktop's opener: it exits with success and starts no editor. The
  // temporary stream closes at the end of this statement, so the script is complete before it can
  // be run.
  std::ofstream(opener / "xdg-open") << "#!/bin/sh\nexit 0\n";
  // A newly written file is not executable, and a PATH search needs the execute bit.
  std::filesystem::permissions(opener / "xdg-open", std::filesystem::perms::owner_all);
  // Copied before PATH is changed, since setenv may invalidate the pointer from getenv. The null
  // check matters because a std::string cannot be built from null.
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (opener.string() + ":" + saved_path).c_str(), 1);
  wxString shown;
  {
    // The inner block ends the dialog's life before the last checks, which look at what its
    // destruction leaves behind.
    CSendToDlg to(u"[]");
    // The question comes up during the click on "Edit...", so the answer must be waiting already.
    Services().QueueAnswer(IDYES);
    ui_testing::WhenModal([&](wxWindow* dialog) {
      ui_testing::ClickUntil(dialog->FindWindow(1047), [&] { return !Edit(dialog, 1003)->GetValue().empty(); });
      shown = Edit(dialog, 1003)->GetValue();
      ui_testing::Screenshot("dashboard_send_to_editor_file");
      ui_testing::Click(dialog->FindWindow(IDCANCEL));
    });
    EXPECT_EQ(RunModal(to), IDCANCEL);
    // The file is still there after Cancel has closed the window; it goes when the dialog object
    // is destroyed at the end of this block.
    EXPECT_TRUE(std::filesystem::exists(shown.utf8_string()));
  }
  ::setenv("PATH", saved_path.c_str(), 1);
  EXPECT_TRUE(shown.StartsWith(wxString::FromUTF8((pelmaris::core::GetProductFolder() + u"/Temp/recipients-").ToUtf8()))) << shown;
  EXPECT_FALSE(std::filesystem::exists(shown.utf8_string()));
  ASSERT_FALSE(Services().GetMessages().empty());
  EXPECT_EQ(Services().GetMessages().front().text, CString(u"The path is empty.\r\n\r\nWould you like to open the text editor?"));
}

TEST_F(DialogWindowsTest, RecipientsCopyAndAccountDialogsMoveTheirValues) {
  // A quoted name's comma parts nothing: one recipient a line.
  CSendToDlg to(u"\"Doe, John\" <j@x.test>, k@x.test");
  ui_testing::WhenModal([&](wxWindow* dialog) {
    EXPECT_FALSE(dialog->FindWindow(1003)->IsEnabled());
    // Only the comma outside the quotes separates, so two recipients give two lines.
    EXPECT_EQ(Edit(dialog, 1090)->GetValue(), "\"Doe, John\" <j@x.test>\nk@x.test");
    ui_testing::Screenshot("dashboard_send_to_dialog");
    // Line breaks and semicolons separate, except inside quotes. This gives c@x, "Lee; Ann" <d@x>
    // and c@x again; the repeat is dropped and the rest are joined with a comma and a space.
    Edit(dialog, 1090)->ChangeValue("c@x\n\"Lee; Ann\" <d@x>;c@x");
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  EXPECT_EQ(RunModal(to), IDOK);
  EXPECT_EQ(to.m_strRecipients, CString(u"c@x, \"Lee; Ann\" <d@x>"));

  CCopyToFolderDlg copy;
  copy.m_settings.destFile = u"/srv/www/old.htm";
  Services().QueueFileAnswer(wxString("/srv/www/new"));  // typed without an extension
  ui_testing::WhenModal([&](wxWindow* dialog) {
    ui_testing::Click(dialog->FindWindow(CCopyToFolderDlg::IDC_BROWSE));
    // The picker's answer has no extension, so "/srv/www/new" must become "/srv/www/new.htm" in
    // the field.
    ui_testing::PumpUntil([&] { return Edit(dialog, CCopyToFolderDlg::IDC_DEST_FILE)->GetValue() == "/srv/www/new.htm"; }, 3000);
    ui_testing::Click(dialog->FindWindow(CCopyToFolderDlg::IDC_COPY_DEPENDENCIES));
    ui_testing::Screenshot("dashboard_copy_dialog");
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  EXPECT_EQ(RunModal(copy), IDOK);
  EXPECT_EQ(copy.m_settings.destFile, CString(u"/srv/www/new.htm"));
  EXPECT_TRUE(copy.m_settings.copyDependencies);
  const auto browsed = Services().GetFileRequests();
  ASSERT_EQ(browsed.size(), 1u);
  // Not an open request, so the picker asks where to save.
  EXPECT_FALSE(browsed[0].open);
  EXPECT_FALSE(browsed[0].overwrite_prompt) << "an existing page is taken without a question";
  EXPECT_EQ(browsed[0].default_name, "/srv/www/old.htm");

  CGmailDlg account;
  ui_testing::WhenModal([&](wxWindow* dialog) {
    Edit(dialog, CGmailDlg::IDC_USERNAME)->ChangeValue("someone");
    ui_testing::Screenshot("dashboard_account_dialog");
    // Escape must cancel even after a name has been typed.
    ui_testing::PressKey(dialog, WXK_ESCAPE);
  });
  EXPECT_EQ(RunModal(account), IDCANCEL);
}

}  // namespace

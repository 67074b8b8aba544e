// The FTP and mail settings dialogs check the server and the port on OK: the message names the
// field, the dialog stays open with everything typed, and a corrected value then closes it.
#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include "dashboard/shell/FTPDlg.h"
#include "dashboard/shell/SendEmailDlg.h"
#include "dashboard/shell/SendViaDlg.h"
#include "dashboard/shell/ui/DashboardDialogWindows.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

class SettingsChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDashboardDialogWindows();
    Services().ClearMessages();
  }
  static pelmaris::ui::WindowedUiServices& Services() { return pelmaris::ui::testing::Boxes(); }
  // A wxTextCtrl or a one-line editor.
  static wxTextEntryBase* Edit(wxWindow* dialog, int id) { return dynamic_cast<wxTextEntryBase*>(dialog->FindWindow(id)); }
  static void Type(wxWindow* dialog, int id, const wxString& text) {
    wxWindow* edit = dialog->FindWindow(id);
    ui_testing::Click(edit);
    // Selecting the old text makes the typing replace it, so a field can be corrected by calling
    // Type again.
    Edit(dialog, id)->SelectAll();
    ui_testing::TypeText(edit, text);
  }
  // Gives an empty string when no message was shown, so an OK that is accepted silently does not
  // pass for a refusal.
  static CString LastMessage() {
    const auto messages = Services().GetMessages();
    return messages.empty() ? CString() : messages.back().text;
  }

  // Presses OK with a bad value typed: the message shown, and whether the dialog stayed open.
  struct Refusal {
    CString message;
    bool open = false;
  };
  static Refusal PressOkAndSee(wxWindow* dialog) {
    // Cleared first so that the message returned comes from this press and not from an earlier
    // refusal.
    Services().ClearMessages();
    ui_testing::Click(dialog->FindWindow(IDOK));
    ui_testing::Pump(200);
    return {LastMessage(), dialog->IsShown()};
  }
};

TEST_F(SettingsChecksTest, FtpDialogNamesTheFieldAndKeepsWhatWasTyped) {
  CFTPDlg dlg;
  std::vector<Refusal> refusals;
  wxString dest_after;
  wxString user_after;
  // The handler is set before RunModal, which returns only when the dialog has ended. It fills the
  // locals by reference, and they are checked afterwards.
  ui_testing::WhenModal([&](wxWindow* dialog) {
    Type(dialog, CFTPDlg::IDC_USERNAME, "anna");
    Type(dialog, CFTPDlg::IDC_DEST_FILE, "/pub/sales.htm");
    refusals.push_back(PressOkAndSee(dialog));  // no server
    // Each step mends the fault before it and brings in the next: no server, then a space in the
    // name, then a port above 65535. The server has to be valid before the port, or its own
    // message would come up instead.
    Type(dialog, CFTPDlg::IDC_SERVER, "ftp example");
    refusals.push_back(PressOkAndSee(dialog));
    Type(dialog, CFTPDlg::IDC_SERVER, "ftp.example");
    Type(dialog, CFTPDlg::IDC_PORT, "99999");
    refusals.push_back(PressOkAndSee(dialog));
    ui_testing::Screenshot("dashboard_ftp_dialog_refused_port");
    // Read while the dialog is still open after three refusals, to show that fields not at fault
    // kept their text.
    dest_after = Edit(dialog, CFTPDlg::IDC_DEST_FILE)->GetValue();
    user_after = Edit(dialog, CFTPDlg::IDC_USERNAME)->GetValue();
    Type(dialog, CFTPDlg::IDC_PORT, "2121");
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  EXPECT_EQ(RunModal(dlg), IDOK);
  // The size is asserted before the entries are indexed; had the handler not run, the list would
  // be empty.
  ASSERT_EQ(refusals.size(), 3u);
  EXPECT_EQ(refusals[0].message, CString(u"Please enter the FTP Server."));
  EXPECT_EQ(refusals[1].message, CString(u"The FTP Server \"ftp example\" is not a valid server name."));
  EXPECT_EQ(refusals[2].message, CString(u"The Port Number \"99999\" is not a number from 1 to 65535."));
  for (const Refusal& refusal : refusals) EXPECT_TRUE(refusal.open);
  EXPECT_EQ(dest_after, "/pub/sales.htm");
  EXPECT_EQ(user_after, "anna");
  EXPECT_EQ(dlg.m_settings.server, CString(u"ftp.example"));
  EXPECT_EQ(dlg.m_settings.port, CString(u"2121"));
  EXPECT_EQ(dlg.m_settings.destFile, CString(u"/pub/sales.htm"));
}

TEST_F(SettingsChecksTest, MailDialogsNameTheFieldAndStayOpen) {
  CSendViaDlg via;
  Refusal via_refusal;
  wxString from_after;
  ui_testing::WhenModal([&](wxWindow* dialog) {
    // The control ids come from the dialog object itself. Just the sender is filled in, so the
    // empty server is what OK has to refuse.
    Type(dialog, via.GetControls().from, "Reports");
    via_refusal = PressOkAndSee(dialog);
    from_after = Edit(dialog, via.GetControls().from)->GetValue();
    Type(dialog, via.GetControls().server, "smtp.example");
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  EXPECT_EQ(RunModal(via), IDOK);
  EXPECT_EQ(via_refusal.message, CString(u"Please enter the Server Name."));
  EXPECT_TRUE(via_refusal.open);
  EXPECT_EQ(from_after, "Reports");
  EXPECT_EQ(via.m_strServer, CString(u"smtp.example"));

  // The mail dialog holds the server it was given; without one, OK says where it is set.
  CSendEmailDlg mail(false);
  // With a subject set here and a recipient typed below, the server is what remains for OK to
  // name.
  mail.m_settings.subject = u"Sales";
  Refusal mail_refusal;
  ui_testing::WhenModal([&](wxWindow* dialog) {
    Type(dialog, CSendEmailDlg::IDC_RECIPIENTS, "a@example.com");
    mail_refusal = PressOkAndSee(dialog);
    // The server cannot be typed in this dialog, so there is no corrected value to try and the
    // test leaves by Cancel, which RunModal then returns.
    ui_testing::Click(dialog->FindWindow(IDCANCEL));
  });
  EXPECT_EQ(RunModal(mail), IDCANCEL);
  EXPECT_EQ(mail_refusal.message, CString(u"Please enter the Send Via server."));
  EXPECT_TRUE(mail_refusal.open);
}

}  // namespace

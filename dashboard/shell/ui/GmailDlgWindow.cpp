/*
 * Asks for a user name and password and keeps them in the dialog logic. The constructor builds the
 * two rows with MakeFields; TransferIn shows the logic's strings and TransferOut writes the edits
 * back over them.
 */
#include "dashboard/shell/ui/GmailDlgWindow.h"

#include <wx/stattext.h>

#include "dashboard/engine/PublishSettings.h"
#include "dashboard/shell/ui/DialogFields.h"
#include "platform/ui/wx_text.h"

CGmailDlgWindow::CGmailDlgWindow(wxWindow* parent, CGmailDlg& logic)
    : DialogWindow(parent, logic, "Google Account"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Please sign in to " + pelmaris::ui::ToWx(kPublicSmtpHost) + " with your Google account:"),
             0, wxALL, 10);
  sizer->Add(MakeFields(this, {{CGmailDlg::IDC_USERNAME, "Username:"}, {CGmailDlg::IDC_PASSWORD, "Password:", FieldKind::Password}}), 0,
             wxLEFT | wxRIGHT | wxEXPAND, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
}

void CGmailDlgWindow::TransferIn() {
  PutText(this, CGmailDlg::IDC_USERNAME, m_logic.m_strUsername);
  PutText(this, CGmailDlg::IDC_PASSWORD, m_logic.m_strPassword);
}

// Both strings are replaced together, and an edit left empty overwrites the earlier value.
void CGmailDlgWindow::TransferOut() {
  m_logic.m_strUsername = TakeText(this, CGmailDlg::IDC_USERNAME);
  m_logic.m_strPassword = TakeText(this, CGmailDlg::IDC_PASSWORD);
}

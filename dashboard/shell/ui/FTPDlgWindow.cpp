/*
 * Builds the FTP upload form and moves its values to and from the FtpSettings held by the dialog
 * logic. The constructor gives the control of each value an id from CFTPDlg, and TransferIn and
 * TransferOut find the controls again by those ids alone. The two transfers list the same seven
 * settings, so a new field needs its control and a line in both.
 */
#include "dashboard/shell/ui/FTPDlgWindow.h"

#include <wx/stattext.h>

#include "dashboard/shell/ui/DialogFields.h"
#include "platform/ui/expression_editor.h"

CFTPDlgWindow::CFTPDlgWindow(wxWindow* parent, CFTPDlg& logic) : DialogWindow(parent, logic, "Upload via FTP"), m_logic(logic) {
  auto* fields = MakeFields(this, {
                                      {CFTPDlg::IDC_SERVER, "FTP Server:"},
                                      {CFTPDlg::IDC_PORT, "Port Number:", FieldKind::Edit, "<Leave blank if default>"},
                                      {CFTPDlg::IDC_FTPS, "Use FTPS (FTP over SSL)", FieldKind::Check},
                                      {CFTPDlg::IDC_USERNAME, "Username:", FieldKind::Edit, "<Leave blank if Anonymous>"},
                                      {CFTPDlg::IDC_PASSWORD, "Password:", FieldKind::Password},
                                  });
  wxStyledTextCtrl* dest = pelmaris::ui::MakeExpressionEditor(this, CFTPDlg::IDC_DEST_FILE, true);
  // Only the width is set here; the height stays the one MakeExpressionEditor chose.
  dest->SetMinSize(wxSize(360, dest->GetMinHeight()));
  // The button gets TransferOut as a callback, so the settings can be brought up to date with what
  // was typed while the dialog is still open. It has to exist before the row below can take in
  // GetButton().
  m_variables = std::make_unique<CVariableButton>(this, logic, dest, [this] { TransferOut(); });
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(dest, 1, wxEXPAND);
  row->Add(m_variables->GetButton(), 0, wxLEFT, 4);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(fields, 0, wxALL | wxEXPAND, 10);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Destination File:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  sizer->Add(row, 0, wxALL | wxEXPAND, 10);
  sizer->Add(new wxCheckBox(this, CFTPDlg::IDC_UPLOAD_DEPENDENCIES, "Upload Dependencies too"), 0, wxLEFT | wxRIGHT, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
}

void CFTPDlgWindow::TransferIn() {
  const FtpSettings& s = m_logic.m_settings;
  PutText(this, CFTPDlg::IDC_SERVER, s.server);
  PutText(this, CFTPDlg::IDC_PORT, s.port);
  PutCheck(this, CFTPDlg::IDC_FTPS, s.ssl);
  PutText(this, CFTPDlg::IDC_USERNAME, s.username);
  PutText(this, CFTPDlg::IDC_PASSWORD, s.password);
  PutText(this, CFTPDlg::IDC_DEST_FILE, s.destFile);
  PutCheck(this, CFTPDlg::IDC_UPLOAD_DEPENDENCIES, s.uploadDependencies);
}

void CFTPDlgWindow::TransferOut() {
  FtpSettings& s = m_logic.m_settings;
  s.server = TakeText(this, CFTPDlg::IDC_SERVER);
  // A port left blank is stored as it is, as the hint for the default port allows.
  s.port = TakeText(this, CFTPDlg::IDC_PORT);
  s.ssl = TakeCheck(this, CFTPDlg::IDC_FTPS);
  s.username = TakeText(this, CFTPDlg::IDC_USERNAME);
  s.password = TakeText(this, CFTPDlg::IDC_PASSWORD);
  s.destFile = TakeText(this, CFTPDlg::IDC_DEST_FILE);
  s.uploadDependencies = TakeCheck(this, CFTPDlg::IDC_UPLOAD_DEPENDENCIES);
}

#include "dashboard/shell/ui/SendEmailDlgWindow.h"

#include <wx/stattext.h>

#include "dashboard/shell/ui/DialogFields.h"
#include "platform/ui/expression_editor.h"
#include "platform/ui/wx_text.h"

namespace {

// An edit with its "..." (or variable) button on one row.
wxSizer* EditRow(wxWindow* edit, wxWindow* button) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(edit, 1, wxEXPAND);
  row->Add(button, 0, wxLEFT, 4);
  return row;
}

wxButton* MoreButton(wxWindow* parent, int id) {
  return new wxButton(parent, id, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
}

}  // namespace

CSendEmailDlgWindow::CSendEmailDlgWindow(wxWindow* parent, CSendEmailDlg& logic)
    : DialogWindow(parent, logic, "Send by email"), m_logic(logic) {
  auto* recipients = new wxTextCtrl(this, CSendEmailDlg::IDC_RECIPIENTS, wxString(), wxDefaultPosition, wxSize(420, -1));
  auto* server = new wxTextCtrl(this, CSendEmailDlg::IDC_SERVER, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
  wxStyledTextCtrl* subject = pelmaris::ui::MakeExpressionEditor(this, CSendEmailDlg::IDC_SUBJECT, true);
  m_variables = std::make_unique<CVariableButton>(this, logic, subject, [this] { TransferOut(); });
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  const auto label = [&](int id, const wxString& text) {
    sizer->Add(new wxStaticText(this, id, text), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  };
  label(CSendEmailDlg::IDC_RECIPIENTS_LABEL, pelmaris::ui::ToWx(logic.m_strRecipientsLabel));
  sizer->Add(EditRow(recipients, MoreButton(this, CSendEmailDlg::IDC_RECIPIENTS_MORE)), 0, wxALL | wxEXPAND, 10);
  label(wxID_ANY, "Send Via:");
  sizer->Add(EditRow(server, MoreButton(this, CSendEmailDlg::IDC_SERVER_MORE)), 0, wxALL | wxEXPAND, 10);
  label(CSendEmailDlg::IDC_SUBJECT_LABEL, "Email Subject:");
  sizer->Add(EditRow(subject, m_variables->GetButton()), 0, wxALL | wxEXPAND, 10);
  auto* buttons = MakeButtons(true, true);
  buttons->Insert(0, new wxButton(this, CSendEmailDlg::IDC_BLOGGER_WEBSITE, "Blogger's website..."), 0, wxALL, 4);
  sizer->Add(buttons, 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
  OnCommand(CSendEmailDlg::IDC_RECIPIENTS_MORE, &CSendEmailDlg::OnRecipientsMore);
  OnCommand(CSendEmailDlg::IDC_SERVER_MORE, &CSendEmailDlg::OnServerMore);
  OnCommand(CSendEmailDlg::IDC_BLOGGER_WEBSITE, &CSendEmailDlg::OnBloggerWebsite);
}

void CSendEmailDlgWindow::OnCommand(int id, void (CSendEmailDlg::*handler)()) {
  FindWindow(id)->Bind(wxEVT_BUTTON, [this, handler](wxCommandEvent&) {
    TransferOut();
    CallLogic([this, handler] { (m_logic.*handler)(); });
  });
}

void CSendEmailDlgWindow::TransferIn() {
  PutText(this, CSendEmailDlg::IDC_RECIPIENTS, m_logic.m_settings.to);
  PutText(this, CSendEmailDlg::IDC_SERVER, m_logic.m_settings.server);
  PutText(this, CSendEmailDlg::IDC_SUBJECT, m_logic.m_settings.subject);
}

void CSendEmailDlgWindow::TransferOut() {
  m_logic.m_settings.to = TakeText(this, CSendEmailDlg::IDC_RECIPIENTS);
  m_logic.m_settings.subject = TakeText(this, CSendEmailDlg::IDC_SUBJECT);
}

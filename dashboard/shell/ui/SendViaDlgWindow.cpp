#include "dashboard/shell/ui/SendViaDlgWindow.h"

#include <wx/statbox.h>

#include "dashboard/shell/ui/DialogFields.h"

CSendViaDlgWindow::CSendViaDlgWindow(wxWindow* parent, CSendViaDlg& logic) : DialogWindow(parent, logic, "Send Via"), m_logic(logic) {
  const CSendViaDlg::Controls& c = logic.GetControls();
  auto* server = new wxStaticBoxSizer(wxVERTICAL, this, "SMTP Server");
  server->Add(MakeFields(server->GetStaticBox(),
                         {
                             {c.server, CString(c.serverLabel).ToUtf8().c_str()},
                             {c.port, CString(c.portLabel).ToUtf8().c_str(), FieldKind::Edit, "<Leave blank if default>"},
                             {c.secureSmtp, "Use Secure SMTP", FieldKind::Check},
                             {c.noAuthentication, "No Authentication is required", FieldKind::Check},
                             {c.username, "Username:"},
                             {c.password, "Password:", FieldKind::Password},
                         }),
              0, wxALL | wxEXPAND, 6);
  auto* from = new wxStaticBoxSizer(wxVERTICAL, this, "Send From");
  from->Add(MakeFields(from->GetStaticBox(), {{c.from, "Name:"}, {c.replyTo, "Reply to:"}}), 0, wxALL | wxEXPAND, 6);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(server, 0, wxALL | wxEXPAND, 8);
  sizer->Add(from, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
  FindWindow(c.noAuthentication)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    TransferOut();
    CallLogic([this] { m_logic.OnNoAuthentication(); });
  });
}

void CSendViaDlgWindow::TransferIn() {
  const CSendViaDlg::Controls& c = m_logic.GetControls();
  PutText(this, c.server, m_logic.m_strServer);
  PutText(this, c.port, m_logic.m_strPort);
  PutCheck(this, c.secureSmtp, m_logic.m_bSecureSMTP);
  PutCheck(this, c.noAuthentication, m_logic.m_bNoAuthentication);
  PutText(this, c.username, m_logic.m_strUsername);
  PutText(this, c.password, m_logic.m_strPassword);
  PutText(this, c.from, m_logic.m_strFrom);
  PutText(this, c.replyTo, m_logic.m_strReplyTo);
}

void CSendViaDlgWindow::TransferOut() {
  const CSendViaDlg::Controls& c = m_logic.GetControls();
  m_logic.m_strServer = TakeText(this, c.server);
  m_logic.m_strPort = TakeText(this, c.port);
  m_logic.m_bSecureSMTP = TakeCheck(this, c.secureSmtp);
  m_logic.m_bNoAuthentication = TakeCheck(this, c.noAuthentication);
  m_logic.m_strUsername = TakeText(this, c.username);
  m_logic.m_strPassword = TakeText(this, c.password);
  m_logic.m_strFrom = TakeText(this, c.from);
  m_logic.m_strReplyTo = TakeText(this, c.replyTo);
}

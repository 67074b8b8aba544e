/*
 * Provides the windows for two small dialogs: one edits an OLE DB connection string, the other
 * asks for the login of a data source. Both copy the logic's values into their text boxes in
 * TransferIn and back in TransferOut, so edits reach the logic only at that second step.
 */
#include "designer/sources/ui/DatabaseDlgWindow.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "designer/sources/SourcesIds.h"
#include "designer/sources/ui/FormGrid.h"
#include "platform/core/folders.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

CDatabaseDlgWindow::CDatabaseDlgWindow(wxWindow* parent, CDatabaseDlg& logic)
    : DialogWindow(parent, logic, "Database"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, "OLE DB Connection string:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  m_connection = new wxTextCtrl(this, IDC_CONNECTION, "", wxDefaultPosition, wxSize(520, -1));
  sizer->Add(m_connection, 0, wxALL | wxEXPAND, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* help = new wxButton(this, IDC_HELP_BUTTON, "Help");
  buttons->Add(help, 0, wxALL, 4);
  buttons->AddStretchSpacer();
  buttons->Add(MakeButtons(true, true), 0);
  sizer->Add(buttons, 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
  help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // The product's private temporary folder (0700), as the designer's scripts use.
    CallLogic([this] {
      // The folder is created before OnHelp is called, so the logic receives a path that should
      // already exist.
      const CString folder = pelmaris::core::GetProductFolder() + u"/Temp";
      pelmaris::core::CreateDirectoryRecursive(folder);
      m_logic.OnHelp(folder);
    });
  });
}

void CDatabaseDlgWindow::TransferIn() { m_connection->SetValue(ToWx(m_logic.m_strConnection)); }

void CDatabaseDlgWindow::TransferOut() { m_logic.m_strConnection = ToCString(m_connection->GetValue()); }

CConnectDlgWindow::CConnectDlgWindow(wxWindow* parent, CConnectDlg& logic)
    : DialogWindow(parent, logic, "Connect"), m_logic(logic) {
  constexpr int kEditWidth = 220;
  auto* grid = MakeFormGrid();
  m_dsn = AddEditRow(this, grid, "DSN :", IDC_CONNECT_DSN, kEditWidth);
  m_user = AddEditRow(this, grid, "User Name :", IDC_CONNECT_USER, kEditWidth);
  // The password style hides the typed characters on screen only; GetValue still returns the real
  // text.
  m_password = AddEditRow(this, grid, "Password :", IDC_CONNECT_PASSWORD, kEditWidth, wxTE_PASSWORD);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(grid, 0, wxALL | wxEXPAND, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
}

void CConnectDlgWindow::TransferIn() {
  m_dsn->SetValue(ToWx(m_logic.m_strDsn));
  m_user->SetValue(ToWx(m_logic.m_strUserName));
  m_password->SetValue(ToWx(m_logic.m_strPassword));
  // A known user only lacks the password.
  if (!m_logic.m_strUserName.IsEmpty()) m_password->SetFocus();
}

// Only the user name and password go back. The DSN box is filled from the logic but not read, so
// m_strDsn keeps its value whatever the box shows.
void CConnectDlgWindow::TransferOut() {
  m_logic.m_strUserName = ToCString(m_user->GetValue());
  m_logic.m_strPassword = ToCString(m_password->GetValue());
}

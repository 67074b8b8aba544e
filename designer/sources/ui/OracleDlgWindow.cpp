/*
 * Three windows for connecting to Oracle: one asks for a service name, login and provider, one for
 * a server, login, port and database, and one offers a list of homes. In each, TransferOut copies
 * the user's input to the logic's fields. What the logic works out while it initialises is shown
 * in RefreshFromLogic and not in TransferIn. That method fills a list only while it is empty, so
 * it can run repeatedly.
 */
#include "designer/sources/ui/OracleDlgWindow.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "designer/sources/SourcesIds.h"
#include "designer/sources/ui/FormGrid.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

namespace {

constexpr int kEditWidth = 240;

}  // namespace

COracleDlgWindow::COracleDlgWindow(wxWindow* parent, COracleDlg& logic)
    : DialogWindow(parent, logic, "Connect to Oracle"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* grid = MakeFormGrid();
  grid->Add(new wxStaticText(this, wxID_ANY, "Service name:"), 0, wxALIGN_CENTER_VERTICAL);
  // Without wxCB_READONLY, a name that is not in the list can be typed as well.
  m_service = new wxComboBox(this, IDC_ORACLE_SERVICE, "", wxDefaultPosition, wxSize(kEditWidth, -1), 0, nullptr,
                             wxCB_DROPDOWN);
  grid->Add(m_service, 1, wxEXPAND);
  m_user = AddEditRow(this, grid, "Username:", IDC_ORACLE_USER, kEditWidth);
  m_password = AddEditRow(this, grid, "Password:", IDC_ORACLE_PASSWORD, kEditWidth, wxTE_PASSWORD);
  sizer->Add(grid, 0, wxALL | wxEXPAND, 10);
  auto* provider = new wxStaticBoxSizer(wxVERTICAL, this, "Provider");
  // wxRB_GROUP ties this button to the one created next, so picking either clears the other.
  m_microsoft = new wxRadioButton(provider->GetStaticBox(), IDC_ORACLE_MICROSOFT, "Microsoft OLE DB Provider for Oracle",
                                  wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_oracle = new wxRadioButton(provider->GetStaticBox(), IDC_ORACLE_ORACLE, "Oracle Provider for OLE DB");
  provider->Add(m_microsoft, 0, wxALL, 4);
  provider->Add(m_oracle, 0, wxALL, 4);
  sizer->Add(provider, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
}

// The service name is left to RefreshFromLogic, which also fills its list. Any m_nProvider other
// than 1 selects the Microsoft button, and TransferOut writes that back as 0.
void COracleDlgWindow::TransferIn() {
  m_user->SetValue(ToWx(m_logic.m_strUserName));
  m_password->SetValue(ToWx(m_logic.m_strPassword));
  (m_logic.m_nProvider == 1 ? m_oracle : m_microsoft)->SetValue(true);
}

void COracleDlgWindow::TransferOut() {
  m_logic.m_strServiceName = ToCString(m_service->GetValue());
  m_logic.m_strUserName = ToCString(m_user->GetValue());
  m_logic.m_strPassword = ToCString(m_password->GetValue());
  m_logic.m_nProvider = m_oracle->GetValue() ? 1 : 0;
}

// The services were read while initialising; the user name may have been emptied then.
void COracleDlgWindow::RefreshFromLogic() {
  // Filled once, since another pass would append each service again.
  if (m_service->GetCount() == 0) {
    for (const CString& service : m_logic.m_arrServices) m_service->Append(ToWx(service));
  }
  m_service->SetValue(ToWx(m_logic.m_strServiceName));
  m_user->SetValue(ToWx(m_logic.m_strUserName));
  // With a user name present, the password is the next thing to enter; otherwise the focus stays
  // where it is.
  if (!m_logic.m_strUserName.IsEmpty()) m_password->SetFocus();
}

COracleExpressDlgWindow::COracleExpressDlgWindow(wxWindow* parent, COracleExpressDlg& logic)
    : DialogWindow(parent, logic, "Oracle Express - Connection"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* grid = MakeFormGrid();
  m_server = AddEditRow(this, grid, "Server:", IDC_EXPRESS_SERVER, kEditWidth);
  m_user = AddEditRow(this, grid, "Username:", IDC_ORACLE_USER, kEditWidth);
  m_password = AddEditRow(this, grid, "Password:", IDC_ORACLE_PASSWORD, kEditWidth, wxTE_PASSWORD);
  m_port = AddEditRow(this, grid, "Port:", IDC_EXPRESS_PORT, kEditWidth);
  m_database = AddEditRow(this, grid, "Database:", IDC_EXPRESS_DATABASE, kEditWidth);
  // A hint is drawn only while the field is empty and is not part of its value, so a field left
  // blank reaches the logic as an empty string.
  m_port->SetHint(" <Leave blank if default>");
  m_database->SetHint(" <Leave blank if default>");
  sizer->Add(grid, 0, wxALL | wxEXPAND, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
}

void COracleExpressDlgWindow::TransferIn() {
  m_server->SetValue(ToWx(m_logic.m_strServer));
  m_user->SetValue(ToWx(m_logic.m_strUserName));
  m_password->SetValue(ToWx(m_logic.m_strPassword));
  m_port->SetValue(ToWx(m_logic.m_strPort));
  m_database->SetValue(ToWx(m_logic.m_strDatabase));
}

void COracleExpressDlgWindow::TransferOut() {
  m_logic.m_strServer = ToCString(m_server->GetValue());
  m_logic.m_strUserName = ToCString(m_user->GetValue());
  m_logic.m_strPassword = ToCString(m_password->GetValue());
  m_logic.m_strPort = ToCString(m_port->GetValue());
  m_logic.m_strDatabase = ToCString(m_database->GetValue());
}

COracleHomeSelectionDlgWindow::COracleHomeSelectionDlgWindow(wxWindow* parent, COracleHomeSelectionDlg& logic)
    : DialogWindow(parent, logic, "Select Oracle Home"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_homes = new wxListBox(this, IDC_ORACLE_HOMES, wxDefaultPosition, wxSize(300, 180), 0, nullptr, wxLB_SINGLE);
  sizer->Add(m_homes, 1, wxALL | wxEXPAND, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
}

// The index counts in the order of m_arrNames, in which the list was filled. It is wxNOT_FOUND,
// -1, when no name is selected.
void COracleHomeSelectionDlgWindow::TransferOut() { m_logic.m_nSelected = m_homes->GetSelection(); }

// The logic sorted the names while initialising.
void COracleHomeSelectionDlgWindow::RefreshFromLogic() {
  // Returning early on later calls keeps the names from being added twice and leaves the user's
  // selection and focus alone.
  if (m_homes->GetCount() != 0) return;
  for (const CString& name : m_logic.m_arrNames) m_homes->Append(ToWx(name));
  // The list takes no focus at first: focusing it would select its first name.
  FindWindow(IDOK)->SetFocus();
}

/*
 * Builds the SQL Server login window and the database chooser that goes with it, and moves values
 * between their controls and the logic objects. TransferIn fills the login controls, TransferOut
 * copies them back, and RefreshFromLogic follows what the logic changes while the window is open,
 * such as the server list and the locked login. A click on a check box or version button runs
 * TransferOut before the logic recomputes the control states, so the logic decides on current
 * values.
 */
#include "designer/sources/ui/SqlServerDlgWindow.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "designer/sources/SourcesIds.h"
#include "designer/sources/ui/FormGrid.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

namespace {

constexpr int kEditWidth = 260;

// The combo box sorts in its own order, so the items are compared as a set.
bool ShowsItems(const wxComboBox* combo, const CStringArray& items) {
  // Equal counts alone prove nothing: one found server replacing one placeholder leaves the count
  // at 1. The name lookup below, which minds case, notices that change.
  if (combo->GetCount() != static_cast<unsigned>(items.GetSize())) return false;
  return std::all_of(items.begin(), items.end(),
                     [combo](const CString& item) { return combo->FindString(ToWx(item), true) != wxNOT_FOUND; });
}

// The list as the logic holds it; the typed text stays.
void ShowItems(wxComboBox* combo, const CStringArray& items) {
  // Saved first because clearing a combo box can take its text along, and the user may be typing
  // while servers are still being found.
  const wxString typed = combo->GetValue();
  combo->Clear();
  for (const CString& item : items) combo->Append(ToWx(item));
  combo->SetValue(typed);
}

}  // namespace

CSQLServerDlgWindow::CSQLServerDlgWindow(wxWindow* parent, CSQLServerDlg& logic)
    : DialogWindow(parent, logic, "Connect to SQL Server"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* grid = MakeFormGrid();
  grid->Add(new wxStaticText(this, wxID_ANY, "Server:"), 0, wxALIGN_CENTER_VERTICAL);
  m_server = new wxComboBox(this, IDC_SQL_SERVER, "", wxDefaultPosition, wxSize(kEditWidth, -1), 0, nullptr,
                            wxCB_DROPDOWN | wxCB_SORT);
  grid->Add(m_server, 1, wxEXPAND);
  m_user = AddEditRow(this, grid, "Username:", IDC_SQL_USER, kEditWidth);
  m_password = AddEditRow(this, grid, "Password:", IDC_SQL_PASSWORD, kEditWidth, wxTE_PASSWORD);
  sizer->Add(grid, 0, wxALL | wxEXPAND, 10);
  m_trusted = new wxCheckBox(this, IDC_SQL_TRUSTED, "Use trusted connection");
  m_tcpIp = new wxCheckBox(this, IDC_SQL_TCPIP, "Use TCP/IP (instead of named pipes)");
  sizer->Add(m_trusted, 0, wxLEFT | wxRIGHT, 10);
  sizer->Add(m_tcpIp, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  auto* port_row = new wxFlexGridSizer(2, wxSize(8, 6));
  m_port = AddEditRow(this, port_row, "Port number:", IDC_SQL_PORT, kEditWidth, 0, IDC_SQL_PORT_LABEL);
  m_port->SetHint("<Leave blank if default>");
  sizer->Add(port_row, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  auto* version = new wxStaticBoxSizer(wxVERTICAL, this, "Version");
  const struct {
    int id;
    const char* label;
  } versions[] = {{IDC_SQL_2008, "SQL Server 2008"},
                  {IDC_SQL_2005, "SQL Server 2005"},
                  {IDC_SQL_2000, "SQL Server 2000 or SQL Server 7"}};
  // The position in this table is the value of m_nVersion: 0 for 2008, 1 for 2005, 2 for 2000 or
  // 7. Reordering the rows would change what the logic receives.
  for (int version_idx = 0; version_idx < 3; ++version_idx) {
    // wxRB_GROUP on the first button starts the group; the other two join it, so ticking one
    // unticks the rest.
    m_versions[version_idx] = new wxRadioButton(version->GetStaticBox(), versions[version_idx].id,
                                                versions[version_idx].label, wxDefaultPosition, wxDefaultSize,
                                                version_idx == 0 ? wxRB_GROUP : 0);
    version->Add(m_versions[version_idx], 0, wxALL, 3);
  }
  sizer->Add(version, 0, wxALL | wxEXPAND, 10);
  auto* help = new wxStaticText(this, wxID_ANY,
                                "If you are using SQL Server Express, the server name syntax is\n"
                                "Servername\\SQLEXPRESS\n\n"
                                "To specify the server instance in the value of the server key, the syntax is:\n"
                                "myServerName\\theInstanceName");
  sizer->Add(help, 0, wxLEFT | wxRIGHT, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
  // The copy comes first because the logic reads its own members, not the controls; the other way
  // round it would work with the state before the click.
  const auto clicked = [this](wxCommandEvent&) {
    TransferOut();
    CallLogic([this] { m_logic.UpdateControlStates(); });
  };
  m_trusted->Bind(wxEVT_CHECKBOX, clicked);
  m_tcpIp->Bind(wxEVT_CHECKBOX, clicked);
  for (wxRadioButton* radio : m_versions) radio->Bind(wxEVT_RADIOBUTTON, clicked);
}

void CSQLServerDlgWindow::TransferIn() {
  m_server->SetValue(ToWx(m_logic.m_strServer));
  m_user->SetValue(ToWx(m_logic.m_strUserName));
  m_password->SetValue(ToWx(m_logic.m_strPassword));
  m_trusted->SetValue(m_logic.m_bTrustedConnection);
  m_tcpIp->SetValue(m_logic.m_bUseTcpIp);
  m_port->SetValue(ToWx(m_logic.m_strPort));
  // A version outside 0 to 2, such as -1 or 3, ticks the first button instead of indexing past the
  // array. The next TransferOut then stores 0.
  m_versions[m_logic.m_nVersion >= 0 && m_logic.m_nVersion < 3 ? m_logic.m_nVersion : 0]->SetValue(true);
}

void CSQLServerDlgWindow::TransferOut() {
  m_logic.m_strServer = ToCString(m_server->GetValue());
  m_logic.m_strUserName = ToCString(m_user->GetValue());
  m_logic.m_strPassword = ToCString(m_password->GetValue());
  m_logic.m_bTrustedConnection = m_trusted->GetValue();
  m_logic.m_bUseTcpIp = m_tcpIp->GetValue();
  m_logic.m_strPort = ToCString(m_port->GetValue());
  // The ticked button's index becomes the version; with none ticked the old value stays.
  for (int version_idx = 0; version_idx < 3; ++version_idx) {
    if (m_versions[version_idx]->GetValue()) m_logic.m_nVersion = version_idx;
  }
}

// The server list may have changed (a tick of the enumeration) and the login may be locked.
void CSQLServerDlgWindow::RefreshFromLogic() {
  // Refilled only on a difference, so a refresh that brings nothing new leaves the list alone.
  if (!ShowsItems(m_server, m_logic.m_arrServers)) ShowItems(m_server, m_logic.m_arrServers);
  // Read-only rather than disabled: the login can still be seen and selected, but not changed.
  m_user->SetEditable(!m_logic.m_bCredentialsReadOnly);
  m_password->SetEditable(!m_logic.m_bCredentialsReadOnly);
}

CSQLServerDatabaseDlgWindow::CSQLServerDatabaseDlgWindow(wxWindow* parent, CSQLServerDatabaseDlg& logic)
    : DialogWindow(parent, logic, "Select database"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Database:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  m_database = new wxComboBox(this, IDC_SQL_DATABASE, "", wxDefaultPosition, wxSize(300, -1), 0, nullptr,
                              wxCB_DROPDOWN | wxCB_SORT);
  sizer->Add(m_database, 0, wxALL | wxEXPAND, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
}

void CSQLServerDatabaseDlgWindow::TransferOut() { m_logic.m_strDatabase = ToCString(m_database->GetValue()); }

void CSQLServerDatabaseDlgWindow::RefreshFromLogic() {
  // Filled once, so a later refresh does not overwrite the database the user picked or typed.
  // There is no TransferIn here; the starting text is set below, after the names. While the logic
  // has no names, the count stays 0 and each refresh sets the text again.
  if (m_database->GetCount() != 0) return;
  for (const CString& name : m_logic.m_arrDatabases) m_database->Append(ToWx(name));
  m_database->SetValue(ToWx(m_logic.m_strDatabase));
}

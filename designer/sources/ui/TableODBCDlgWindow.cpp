/*
 * Shows two table choosers built on the same list control with check boxes. Rows go from the
 * logic's m_rows to the list in RefreshFromLogic, and the ticks come back by row position in
 * TransferOut, so m_rows must keep its order in between. The first chooser redraws its list on
 * each refresh, while the second fills it once.
 */
#include "designer/sources/ui/TableODBCDlgWindow.h"

#include <wx/sizer.h>

#include "designer/sources/SourcesIds.h"

CTableODBCDlgWindow::CTableODBCDlgWindow(wxWindow* parent, CTableODBCDlg& logic)
    : DialogWindow(parent, logic, "Tables"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_showOnlyTables = new wxCheckBox(this, IDC_SHOW_ONLY_TABLES, "Show only tables");
  m_prefix = new wxCheckBox(this, IDC_PREFIX_WITH_SCHEMA, "Prefix table names with the schema name if available");
  m_list = new CTableListCtrl(this, IDC_TABLE_LIST, true, false, 180, 80);
  sizer->Add(m_showOnlyTables, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  sizer->Add(m_prefix, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  sizer->Add(m_list, 1, wxALL | wxEXPAND, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
  m_showOnlyTables->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    // Only this flag is copied before the call, because the logic needs the new value to choose
    // its rows. The prefix box waits for TransferOut.
    m_logic.m_bShowOnlyTables = m_showOnlyTables->GetValue();
    CallLogic([this] { m_logic.OnShowOnlyTables(); });
  });
}

void CTableODBCDlgWindow::TransferIn() {
  m_showOnlyTables->SetValue(m_logic.m_bShowOnlyTables);
  m_prefix->SetValue(m_logic.m_bPrefixWithSchemaName);
}

void CTableODBCDlgWindow::TransferOut() {
  m_logic.m_bShowOnlyTables = m_showOnlyTables->GetValue();
  m_logic.m_bPrefixWithSchemaName = m_prefix->GetValue();
  m_list->ReadTicks(m_logic.m_rows);
}

// Every call into the logic may have refilled the list (and dropped the ticks).
void CTableODBCDlgWindow::RefreshFromLogic() { m_list->ShowRows(m_logic.m_rows); }

CTableDlgWindow::CTableDlgWindow(wxWindow* parent, CTableDlg& logic)
    : DialogWindow(parent, logic, "Tables"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_list = new CTableListCtrl(this, IDC_TABLE_LIST, true, true, 160, 100);
  sizer->Add(m_list, 1, wxALL | wxEXPAND, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
}

void CTableDlgWindow::RefreshFromLogic() {
  // User ticks reach m_rows only in TransferOut, so showing the rows again before that would wipe
  // them out.
  if (m_list->GetItemCount() == 0) m_list->ShowRows(m_logic.m_rows);
}

void CTableDlgWindow::TransferOut() { m_list->ReadTicks(m_logic.m_rows); }

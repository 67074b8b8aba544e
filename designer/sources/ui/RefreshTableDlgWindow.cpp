/*
 * Deals with tables that a refresh did not find. One window asks for a replacement or removal,
 * another just for the replacement, and the last shows messages. Both table windows keep their
 * list's selected row in m_nSelectedRow: FollowSelection copies it at each selection change, and
 * TransferOut does so once more. The rows are shown from RefreshFromLogic, since they exist only
 * after the logic has initialised.
 */
#include "designer/sources/ui/RefreshTableDlgWindow.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "designer/sources/DottedSourceName.h"
#include "designer/sources/SourcesIds.h"
#include "designer/sources/ui/FormGrid.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToWx;

namespace {

constexpr int kNameWidth = 300;
constexpr int kTypeWidth = 110;

// Keeps the logic's selected row in step with the list.
template <class Logic>
void FollowSelection(CTableListCtrl* list, Logic& logic) {
  // The closure uses list and logic at each later event, so both have to live as long as the
  // binding. The logic is captured by reference so that the caller's object is updated, not a
  // copy.
  const auto follow = [list, &logic](wxListEvent& event) {
    logic.m_nSelectedRow = list->GetSelectedRow();
    // Skip lets further handlers of the same event run; without it, processing would end here.
    event.Skip();
  };
  list->Bind(wxEVT_LIST_ITEM_SELECTED, follow);
  // Deselection is followed too, or the logic would keep a row that is no longer selected in the
  // list.
  list->Bind(wxEVT_LIST_ITEM_DESELECTED, follow);
}

}  // namespace

CRefreshTableDlgWindow::CRefreshTableDlgWindow(wxWindow* parent, CRefreshTableDlg& logic)
    : DialogWindow(parent, logic, "Refresh table"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, "The following table does not exist in the current database."), 0,
             wxLEFT | wxRIGHT | wxTOP, 10);
  auto* grid = MakeFormGrid();
  // wxDefaultCoord leaves the edit at its own width until the growable column stretches it.
  m_tableName = AddEditRow(this, grid, "Table name :", IDC_TABLE_NAME, wxDefaultCoord, wxTE_READONLY);
  m_originalName = AddEditRow(this, grid, "Original Name :", IDC_ORIGINAL_NAME, wxDefaultCoord, wxTE_READONLY);
  sizer->Add(grid, 0, wxALL | wxEXPAND, 10);
  sizer->Add(new wxStaticText(this, wxID_ANY, "If this table has been renamed, please select the new table:"), 0,
             wxLEFT | wxRIGHT, 10);
  m_list = new CTableListCtrl(this, IDC_TABLE_LIST, false, true, kNameWidth, kTypeWidth);
  sizer->Add(m_list, 1, wxALL | wxEXPAND, 10);
  auto* remove_row = new wxBoxSizer(wxHORIZONTAL);
  remove_row->Add(new wxStaticText(this, IDC_REMOVE_HINT, "Or click Remove to remove this table from the project."),
                  1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  auto* remove = new wxButton(this, IDC_REMOVE, "Remove");
  remove_row->Add(remove, 0);
  sizer->Add(remove_row, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
  FollowSelection(m_list, m_logic);
  remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CallLogic([this] { m_logic.OnRemove(); }); });
  m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
    // Activation is a double click or Enter. The row is stored first because OnDblclkTableList
    // takes no argument and can learn it only from the logic's field.
    m_logic.m_nSelectedRow = m_list->GetSelectedRow();
    CallLogic([this] { m_logic.OnDblclkTableList(); });
  });
}

void CRefreshTableDlgWindow::TransferIn() {
  m_tableName->SetValue(ToWx(m_logic.m_strTableName));
  m_originalName->SetValue(ToWx(m_logic.m_strOriginalName));
}

void CRefreshTableDlgWindow::TransferOut() { m_logic.m_nSelectedRow = m_list->GetSelectedRow(); }

// The rows exist once the logic initialised; later calls leave the user's selection alone.
void CRefreshTableDlgWindow::RefreshFromLogic() {
  // The list counts as unfilled while it has no items, so with empty m_rows ShowRows simply runs
  // again on each call.
  if (m_list->GetItemCount() == 0) m_list->ShowRows(m_logic.m_rows, m_logic.m_nSelectedRow);
}

CListOfTablesDlgWindow::CListOfTablesDlgWindow(wxWindow* parent, CListOfTablesDlg& logic)
    : DialogWindow(parent, logic, "Select the new table"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* grid = MakeFormGrid();
  m_originalName = AddEditRow(this, grid, "Original Name :", IDC_ORIGINAL_NAME, wxDefaultCoord, wxTE_READONLY);
  sizer->Add(grid, 0, wxALL | wxEXPAND, 10);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Select the new table in this list:"), 0, wxLEFT | wxRIGHT, 10);
  m_list = new CTableListCtrl(this, IDC_TABLE_LIST, false, true, kNameWidth, kTypeWidth);
  sizer->Add(m_list, 1, wxALL | wxEXPAND, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
  FollowSelection(m_list, m_logic);
}

void CListOfTablesDlgWindow::TransferIn() {
  // Only the displayed text goes through DottedSourceName. The field is read-only and TransferOut
  // does not read it, so the logic's name keeps its original form.
  m_originalName->SetValue(ToWx(DottedSourceName(m_logic.m_strOriginalName)));
}

void CListOfTablesDlgWindow::TransferOut() { m_logic.m_nSelectedRow = m_list->GetSelectedRow(); }

void CListOfTablesDlgWindow::RefreshFromLogic() {
  // Filling the list only while it is empty keeps the user's selection on later calls.
  if (m_list->GetItemCount() == 0) m_list->ShowRows(m_logic.m_rows, m_logic.m_nSelectedRow);
}

CMessagesDlgWindow::CMessagesDlgWindow(wxWindow* parent, CMessagesDlg& logic)
    : DialogWindow(parent, logic, "Refresh table"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_messages = new wxTextCtrl(this, IDC_MESSAGES, "", wxDefaultPosition, wxSize(580, 260),
                              wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL);
  sizer->Add(m_messages, 1, wxALL | wxEXPAND, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
}

// The text control breaks lines at LF alone.
void CMessagesDlgWindow::TransferIn() {
  // Works on a copy, so m_strMessages keeps its carriage returns.
  CString messages = m_logic.m_strMessages;
  messages.Remove(u'\r');
  m_messages->SetValue(ToWx(messages));
}

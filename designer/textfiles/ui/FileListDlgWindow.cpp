/*
 * Shows the rows of the logic object in a report list and turns buttons, menu entries, keys and
 * in-place edits into calls on that object. Adding and deleting end in a full rebuild from
 * m_logic.m_rows, so a list index is also a row index in the logic. The logic hears of the
 * selected count after each rebuild and selection change. While a label is being edited the row
 * keys are switched off, and a refused label opens its editor again.
 */
#include "designer/textfiles/ui/FileListDlgWindow.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/ui/guarded_call.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::RunGuarded;
using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

CFileListDlgWindow::CFileListDlgWindow(wxWindow* parent, CFileListDlg& logic)
    : DialogWindow(parent, logic, "File list"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* body = new wxBoxSizer(wxHORIZONTAL);
  m_list = new wxListCtrl(this, IDC_FILE_LIST, wxDefaultPosition, wxSize(420, 220), wxLC_REPORT | wxLC_EDIT_LABELS);
  m_list->InsertColumn(0, "Path", wxLIST_FORMAT_LEFT, 300);
  body->Add(m_list, 1, wxEXPAND | wxRIGHT, 8);
  auto* side = new wxBoxSizer(wxVERTICAL);
  const std::pair<int, const char*> buttons[] = {{IDC_ADD, "&Add"}, {IDC_DELETE, "&Delete"}, {IDC_MODIFY_BUTTON, "Modify"}};
  for (const auto& [id, text] : buttons) side->Add(new wxButton(this, id, text), 0, wxEXPAND | wxBOTTOM, 4);
  body->Add(side, 0);
  sizer->Add(body, 1, wxEXPAND | wxALL, 10);
  sizer->Add(new wxStaticText(this, wxID_ANY, "All files must have the same format."), 0, wxLEFT | wxRIGHT, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CallLogic([this] { m_logic.OnAdd(); }); ShowRows(); }, IDC_ADD);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, IDC_DELETE);
  // The context menu and the Delete key arrive as menu events, not button events, so the button's
  // id is bound a second time here.
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnDelete(); }, IDC_DELETE);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnModify(); }, pelmaris::ui::ToMenuId(ID_MODIFY));
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { CallLogic([this] { m_logic.OnAdd(); }); ShowRows(); }, IDC_ADD);
  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { SelectionChanged(); });
  m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { SelectionChanged(); });
  m_list->Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, [this](wxListEvent& event) {
    SetRowKeys(false);
    event.Skip();
  });
  m_list->Bind(wxEVT_LIST_END_LABEL_EDIT, &CFileListDlgWindow::OnEndLabelEdit, this);
  m_list->Bind(wxEVT_CONTEXT_MENU, &CFileListDlgWindow::OnContextMenu, this);
  SetRowKeys(true);
}

void CFileListDlgWindow::SetRowKeys(bool on) {
  if (!on) {
    // The table is consulted before the focused control sees a key, so leaving it on would take
    // Delete away from the label editor.
    SetAcceleratorTable(wxNullAcceleratorTable);
    return;
  }
  // The F2 entry must pass through ToMenuId just as the binding of ID_MODIFY does, or the key
  // would not reach OnModify.
  wxAcceleratorEntry entries[] = {{wxACCEL_NORMAL, WXK_DELETE, IDC_DELETE},
                                  {wxACCEL_NORMAL, WXK_F2, pelmaris::ui::ToMenuId(ID_MODIFY)}};
  SetAcceleratorTable(wxAcceleratorTable(2, entries));
}

void CFileListDlgWindow::TransferIn() { CallAfter([this] { ShowRows(); }); }

void CFileListDlgWindow::ShowRows() {
  m_list->DeleteAllItems();
  for (const CString& row : m_logic.m_rows) m_list->InsertItem(m_list->GetItemCount(), ToWx(row));
  // Rebuilt items start unselected, so this reports a count of 0 instead of leaving the logic with
  // the old one.
  SelectionChanged();
}

void CFileListDlgWindow::SelectionChanged() { m_logic.OnSelectionChanged(static_cast<int>(SelectedRows().size())); }

// Walks the selected items upwards from -1, which means before the first, so the result is
// ascending: with rows 0 and 2 selected it is {0, 2}, and with none it is empty.
std::vector<int> CFileListDlgWindow::SelectedRows() const {
  std::vector<int> rows;
  for (long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
       item = m_list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    rows.push_back(static_cast<int>(item));
  }
  return rows;
}

void CFileListDlgWindow::OnDelete() {
  const auto rows = SelectedRows();
  if (!CFileListDlg::CanDelete(rows.size())) return;
  CallLogic([&] { m_logic.DeleteRows(rows); });
  ShowRows();
}

void CFileListDlgWindow::OnModify() {
  const auto rows = SelectedRows();
  // This test also guards rows.front() below, which needs at least one row.
  if (!CFileListDlg::CanModify(rows.size())) return;
  m_list->SetFocus();
  m_list->EditLabel(rows.front());
}

void CFileListDlgWindow::OnEndLabelEdit(wxListEvent& event) {
  // Comes before the cancel test, so the row keys return however the edit ends.
  SetRowKeys(true);
  if (event.IsEditCancelled()) return;
  const long row = event.GetIndex();
  const CString text = ToCString(event.GetLabel());
  bool stored = true;
  RunGuarded([&] { stored = m_logic.OnEndLabelEdit(static_cast<int>(row), text); });
  if (stored) return;
  // The veto keeps the old label in the list.
  event.Veto();
  // The editor opens again on the same row with the refused text, all selected.
  CallAfter([this, row, text] {
    m_list->SetFocus();
    m_list->EnsureVisible(row);
    // EditLabel starts from the stored label, so the refused text has to be put back over it.
    if (wxTextCtrl* editor = m_list->EditLabel(row)) {
      editor->SetValue(ToWx(text));
      editor->SelectAll();
    }
  });
}

void CFileListDlgWindow::OnContextMenu(wxContextMenuEvent&) {
  const auto rows = SelectedRows();
  wxMenu menu;
  menu.Append(IDC_ADD, "&Add");
  pelmaris::ui::AppendCommand(menu, ID_MODIFY, "&Modify")->Enable(CFileListDlg::CanModify(rows.size()));
  menu.Append(IDC_DELETE, "&Delete")->Enable(CFileListDlg::CanDelete(rows.size()));
  PopupMenu(&menu);
}

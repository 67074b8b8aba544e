/*
 * Puts two table-name dialogs on screen: one gathers a find text, a replacement, the kind of name
 * to search and a confirmation flag, the other edits a single display name. Values pass between
 * controls and logic in TransferIn and TransferOut. The two combos are the exception: TransferOut
 * reads them, but RefreshFromLogic fills them, because their items come from the logic and change
 * with the "Look in:" choice.
 */
#include "designer/sources/ui/FindReplaceTablesDlgWindow.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "designer/sources/SourcesIds.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

namespace {

// Refills a sorted combo and shows text: the item equal to it ignoring case when there is
// one, else the text as typed.
void FillCombo(wxComboBox* combo, const CStringArray& items, const CString& text) {
  // Clear drops the edit text along with the items, so one of the two branches below has to put it
  // back.
  combo->Clear();
  for (const CString& item : items) combo->Append(ToWx(item));
  // Whole strings are compared: with the item "Orders", the text "orders" selects it and takes on
  // its casing, while "ord" finds nothing and stays as typed.
  const int found = combo->FindString(ToWx(text), false);
  if (found != wxNOT_FOUND) {
    combo->SetSelection(found);
    return;
  }
  combo->SetValue(ToWx(text));
}

// Because of wxCB_SORT an item's position can differ from its index in the logic's array, so these
// combos are read and set by text, not by number.
wxComboBox* AddCombo(wxWindow* parent, wxSizer* sizer, const wxString& label, int id) {
  sizer->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  auto* combo = new wxComboBox(parent, id, "", wxDefaultPosition, wxSize(420, -1), 0, nullptr,
                               wxCB_DROPDOWN | wxCB_SORT);
  sizer->Add(combo, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 10);
  return combo;
}

}  // namespace

CFindReplaceTablesDlgWindow::CFindReplaceTablesDlgWindow(wxWindow* parent, CFindReplaceTablesDlg& logic)
    : DialogWindow(parent, logic, "Find and Replace on table names"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_find = AddCombo(this, sizer, "Find what:", IDC_FIND_WHAT);
  m_replace = AddCombo(this, sizer, "Replace with:", IDC_REPLACE_WITH);
  sizer->Add(new wxStaticText(this, wxID_ANY, "Look in:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  // The position is what m_nLookIn holds: 0 for the display name, 1 for the original table.
  const wxString look_in[] = {"Display name", "Original table"};
  m_lookIn = new wxChoice(this, IDC_LOOK_IN, wxDefaultPosition, wxDefaultSize, 2, look_in);
  sizer->Add(m_lookIn, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  m_confirm = new wxCheckBox(this, IDC_CONFIRM, "Ask for confirmation before changing");
  sizer->Add(m_confirm, 0, wxALL, 10);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  auto* replace_all = new wxButton(this, IDOK, "Replace all");
  replace_all->SetDefault();
  buttons->Add(replace_all, 0, wxALL, 4);
  buttons->Add(new wxButton(this, IDCANCEL, "Cancel"), 0, wxALL, 4);
  sizer->Add(buttons, 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
  m_lookIn->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    // Stores what was typed before the logic runs, because the refill that follows clears both
    // combos and writes back the logic's strings.
    TransferOut();
    CallLogic([this] { m_logic.OnSelchangeLookIn(); });
  });
}

void CFindReplaceTablesDlgWindow::TransferIn() {
  m_lookIn->SetSelection(m_logic.m_nLookIn);
  m_confirm->SetValue(m_logic.m_bConfirm);
}

void CFindReplaceTablesDlgWindow::TransferOut() {
  m_logic.m_strFind = ToCString(m_find->GetValue());
  m_logic.m_strReplace = ToCString(m_replace->GetValue());
  m_logic.m_nLookIn = m_lookIn->GetSelection();
  m_logic.m_bConfirm = m_confirm->GetValue();
}

// The logic refilled its name lists (at start, and when "Look in:" changed).
void CFindReplaceTablesDlgWindow::RefreshFromLogic() {
  m_lookIn->SetSelection(m_logic.m_nLookIn);
  FillCombo(m_find, m_logic.m_arrFindItems, m_logic.m_strFind);
  FillCombo(m_replace, m_logic.m_arrReplaceItems, m_logic.m_strReplace);
}

CRenameTableDlgWindow::CRenameTableDlgWindow(wxWindow* parent, CRenameTableDlg& logic)
    : DialogWindow(parent, logic, "Rename table"), m_logic(logic) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Display name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  m_name = new wxTextCtrl(this, IDC_DISPLAY_NAME_EDIT, "", wxDefaultPosition, wxSize(280, -1));
  row->Add(m_name, 1);
  sizer->Add(row, 0, wxALL | wxEXPAND, 10);
  sizer->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
  SetSizerAndFit(sizer);
}

void CRenameTableDlgWindow::TransferIn() {
  m_name->SetValue(ToWx(m_logic.m_strName));
  // With the old name selected, the first key typed replaces it.
  m_name->SelectAll();
}

void CRenameTableDlgWindow::TransferOut() { m_logic.m_strName = ToCString(m_name->GetValue()); }

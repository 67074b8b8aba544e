/*
 * Shows the logic's variables in a list box and passes clicks on to the logic, which owns the
 * entries and the selection. List events and buttons call the logic inside CallLogic, and
 * RefreshFromLogic brings the list back in line with it. New differs in that it first asks for the
 * kind of variable in a pop-up menu.
 */
#include "dashboard/shell/ui/VariablesDlgWindow.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "platform/ui/guarded_call.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToWx;

CVariablesDlgWindow::CVariablesDlgWindow(wxWindow* parent, CVariablesDlg& logic)
    : DialogWindow(parent, logic, "Variables"), m_logic(logic) {
  m_list = new wxListBox(this, CVariablesDlg::IDC_LIST, wxDefaultPosition, wxSize(260, 220));
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  const struct {
    int id;
    const char* text;
  } kButtons[] = {{CVariablesDlg::IDC_NEW, "New..."},
                  {CVariablesDlg::IDC_MODIFY, "Modify..."},
                  {CVariablesDlg::IDC_DELETE, "Delete"},
                  {CVariablesDlg::IDC_PREVIEW, "Preview..."}};
  // Creates the buttons from top to bottom in table order; the handlers below find them again by
  // id.
  for (const auto& button : kButtons) buttons->Add(new wxButton(this, button.id, button.text), 0, wxBOTTOM | wxEXPAND, 4);
  buttons->AddStretchSpacer();
  // Close carries IDOK, so it takes the dialog's OK path, and as the default button it also
  // answers Enter.
  auto* close = new wxButton(this, IDOK, "Close");
  close->SetDefault();
  buttons->Add(close, 0, wxEXPAND);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(m_list, 1, wxALL | wxEXPAND, 10);
  sizer->Add(buttons, 0, wxTOP | wxBOTTOM | wxRIGHT | wxEXPAND, 10);
  SetSizerAndFit(sizer);

  m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { CallLogic([this] { m_logic.OnSelChange(m_list->GetSelection()); }); });
  m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { CallLogic([this] { m_logic.OnModify(); }); });
  // Runs guarded but outside CallLogic, because the menu comes first and OnNew enters the logic
  // itself once something is chosen.
  FindWindow(CVariablesDlg::IDC_NEW)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { pelmaris::ui::RunGuarded([this] { OnNew(); }); });
  FindWindow(CVariablesDlg::IDC_MODIFY)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CallLogic([this] { m_logic.OnModify(); }); });
  FindWindow(CVariablesDlg::IDC_DELETE)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CallLogic([this] { m_logic.OnDelete(); }); });
  FindWindow(CVariablesDlg::IDC_PREVIEW)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CallLogic([this] { m_logic.OnPreview(); }); });
}

void CVariablesDlgWindow::RefreshFromLogic() {
  wxArrayString names;
  for (const CVariable* variable : m_logic.GetEntries()) names.Add(ToWx(variable->m_strName));
  // The list is refilled only when the names differ, since Set drops the selection and the scroll
  // position.
  if (names != m_list->GetStrings()) m_list->Set(names);
  // A negative index means that the logic has nothing selected, so a row still highlighted is
  // cleared. Positions in the list equal positions in GetEntries, as the names were added in that
  // order.
  if (m_logic.GetSelection() >= 0) {
    m_list->SetSelection(m_logic.GetSelection());
  } else if (m_list->GetSelection() != wxNOT_FOUND) {
    m_list->Deselect(m_list->GetSelection());
  }
}

// Menu 431's first pop-up, opened at the button's right edge and top.
void CVariablesDlgWindow::OnNew() {
  wxMenu menu;
  pelmaris::ui::AppendCommand(menu, CVariablesDlg::ID_NEW_DATE, "Date");
  pelmaris::ui::AppendCommand(menu, CVariablesDlg::ID_NEW_REGISTRY, "Registry key");
  pelmaris::ui::AppendCommand(menu, CVariablesDlg::ID_NEW_SCRIPT, "VBScript code");
  const wxRect button = FindWindow(CVariablesDlg::IDC_NEW)->GetRect();
  const int chosen = GetPopupMenuSelectionFromUser(menu, wxPoint(button.GetRight(), button.GetTop()));
  // Closing the menu without a choice creates nothing.
  if (chosen == wxID_NONE) return;
  CallLogic([&] { m_logic.OnNewVariable(pelmaris::ui::FromMenuId(chosen)); });
}

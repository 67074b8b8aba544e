/*
 * A click first hands the dialog's fields to the logic through m_transferOut, then lets the logic
 * decide whether a menu is due, and lists its variable names beside the button. The chosen command
 * goes back to the logic as a tag, which lands in the target editor.
 */
#include "dashboard/shell/ui/VariableButton.h"

#include <wx/menu.h>

#include "platform/ui/guarded_call.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/wx_text.h"

CVariableButton::CVariableButton(wxWindow* dialog, CVariableMenuDlg& logic, wxStyledTextCtrl* target, std::function<void()> transferOut)
    : m_dialog(dialog), m_logic(logic), m_target(target), m_transferOut(std::move(transferOut)) {
  m_button = new wxButton(dialog, CVariableMenuDlg::IDC_VARIABLE_BUTTON, wxString::FromUTF8("\xE2\x96\xB6"), wxDefaultPosition,
                          wxDefaultSize, wxBU_EXACTFIT);
  m_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { pelmaris::ui::RunGuarded([this] { OnButton(); }); });
}

void CVariableButton::OnButton() {
  m_transferOut();
  if (!m_logic.OnVariableMenu()) return;
  wxMenu menu;
  const CStringArray names = m_logic.GetMenuNames();
  for (int i = 0; i < names.GetSize(); ++i) {
    // The position is coded in the command: the third name gets kFirstVariableCommand + 2, and
    // Insert hands that number to TagFor.
    pelmaris::ui::AppendCommand(menu, CVariableMenuDlg::kFirstVariableCommand + i, pelmaris::ui::ToWx(names[i]));
  }
  // PopupMenu returns only once the menu has closed, so a handler on this local menu is enough.
  menu.Bind(wxEVT_MENU, [this](wxCommandEvent& event) { pelmaris::ui::RunGuarded([&] { Insert(pelmaris::ui::FromMenuId(event.GetId())); }); });
  const wxRect rect = m_button->GetRect();
  m_dialog->PopupMenu(&menu, rect.GetRight() + 1, rect.GetTop());
}

void CVariableButton::Insert(UINT command) {
  const CString tag = m_logic.TagFor(command);
  if (tag.IsEmpty()) return;
  // The editor replaces its selection itself, which makes the insertion one step of its undo.
  m_target->SetFocus();
  m_target->ReplaceSelection(pelmaris::ui::ToWx(tag));
}

#include "dashboard/shell/ui/VariableButton.h"

#include <wx/menu.h>

#include "platform/ui/guarded_call.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/wx_text.h"

CVariableButton::CVariableButton(wxWindow* dialog, CVariableMenuDlg& logic, wxTextCtrl* target, std::function<void()> transferOut)
    : m_dialog(dialog), m_logic(logic), m_target(target), m_transferOut(std::move(transferOut)) {
  m_button = new wxButton(dialog, CVariableMenuDlg::IDC_VARIABLE_BUTTON, wxString::FromUTF8("\xE2\x96\xB6"), wxDefaultPosition,
                          wxDefaultSize, wxBU_EXACTFIT);
  m_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { pelmaris::ui::RunGuarded([this] { OnButton(); }); });
  m_target->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
    m_logic.ForgetUndo();  // ChangeValue sends no event: this is the user typing
    event.Skip();
  });
  m_target->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() != 'Z' || event.GetModifiers() != wxMOD_CONTROL || !m_logic.CanUndo()) {
      event.Skip();
      return;
    }
    m_logic.Undo();
    ShowTarget();
  });
}

void CVariableButton::OnButton() {
  m_transferOut();
  if (!m_logic.OnVariableMenu()) return;
  wxMenu menu;
  const CStringArray names = m_logic.GetMenuNames();
  for (int i = 0; i < names.GetSize(); ++i) {
    pelmaris::ui::AppendCommand(menu, CVariableMenuDlg::kFirstVariableCommand + i, pelmaris::ui::ToWx(names[i]));
  }
  menu.Bind(wxEVT_MENU, [this](wxCommandEvent& event) { pelmaris::ui::RunGuarded([&] { Insert(pelmaris::ui::FromMenuId(event.GetId())); }); });
  const wxRect rect = m_button->GetRect();
  m_dialog->PopupMenu(&menu, rect.GetRight() + 1, rect.GetTop());
}

void CVariableButton::Insert(UINT command) {
  long from = 0;
  long to = 0;
  m_target->GetSelection(&from, &to);
  m_logic.VariableTarget() = pelmaris::ui::ToCString(m_target->GetValue());
  m_logic.m_nSelStart = static_cast<int>(from);
  m_logic.m_nSelEnd = static_cast<int>(to);
  if (!m_logic.OnInsertVariable(command)) return;
  ShowTarget();
}

void CVariableButton::ShowTarget() {
  m_target->SetFocus();
  m_target->ChangeValue(pelmaris::ui::ToWx(m_logic.VariableTarget()));
  m_target->SetSelection(m_logic.m_nSelStart, m_logic.m_nSelEnd);
}

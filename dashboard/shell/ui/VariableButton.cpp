#include "dashboard/shell/ui/VariableButton.h"

#include <algorithm>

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
  m_logic.VariableTarget() = pelmaris::ui::ToCString(m_target->GetText());
  m_logic.m_nSelStart = CharIndex(from);
  m_logic.m_nSelEnd = CharIndex(to);
  const int start = std::min(m_logic.m_nSelStart, m_logic.m_nSelEnd);
  if (!m_logic.OnInsertVariable(command)) return;
  // The logic leaves the caret after the tag; the editor replaces its selection with that tag
  // itself, which makes the insertion one step of its undo.
  const CString tag = m_logic.VariableTarget().Mid(start, m_logic.m_nSelStart - start);
  m_target->SetFocus();
  m_target->ReplaceSelection(pelmaris::ui::ToWx(tag));
}

int CVariableButton::CharIndex(long position) const {
  return pelmaris::ui::ToCString(m_target->GetTextRange(0, static_cast<int>(position))).GetLength();
}

/*
 * Turns a menu command into a variable tag and splices it into the derived dialog's target text;
 * commands and names are paired by index, so m_arrVariableNames must keep its order between
 * GetMenuNames and OnInsertVariable.
 */
#include "dashboard/shell/VariableMenuDlg.h"

#include <algorithm>

#include "platform/core/ui_services.h"

bool CVariableMenuDlg::OnVariableMenu() {
  if (!m_arrVariableNames.IsEmpty()) return true;
  AfxMessageBox(u"There is no variable available for this dashboard. Please click the Variables button on the toolbar to create new variables.");
  return false;
}

CStringArray CVariableMenuDlg::GetMenuNames() const {
  constexpr int kMaxItems = static_cast<int>(kLastVariableCommand - kFirstVariableCommand + 1);
  CStringArray names;
  for (int i = 0; i < std::min(m_arrVariableNames.GetSize(), kMaxItems); ++i) names.Add(m_arrVariableNames[i]);
  return names;
}

CString CVariableMenuDlg::TagFor(UINT id) const {
  if (id < kFirstVariableCommand || id > kLastVariableCommand) return {};
  const int index = static_cast<int>(id - kFirstVariableCommand);
  if (index >= m_arrVariableNames.GetSize()) return {};
  return u"[pelmarisvariable:" + m_arrVariableNames[index] + u"]";
}

bool CVariableMenuDlg::OnInsertVariable(UINT id) {
  const CString tag = TagFor(id);
  if (tag.IsEmpty()) return false;
  CString& target = VariableTarget();
  const int length = target.GetLength();
  // The selection may run backwards or past the text, so its ends are ordered and clamped: in a
  // 5-character target, 9 and 2 become start 2 and end 5.
  const int start = std::clamp(std::min(m_nSelStart, m_nSelEnd), 0, length);
  const int end = std::clamp(std::max(m_nSelStart, m_nSelEnd), 0, length);
  target = target.Left(start) + tag + target.Mid(end);
  m_nSelStart = m_nSelEnd = start + tag.GetLength();
  return true;
}

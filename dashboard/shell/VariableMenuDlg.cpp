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

bool CVariableMenuDlg::OnInsertVariable(UINT id) {
  if (id < kFirstVariableCommand || id > kLastVariableCommand) return false;
  const int index = static_cast<int>(id - kFirstVariableCommand);
  if (index >= m_arrVariableNames.GetSize()) return false;
  CString& target = VariableTarget();
  const int length = target.GetLength();
  const int start = std::clamp(std::min(m_nSelStart, m_nSelEnd), 0, length);
  const int end = std::clamp(std::max(m_nSelStart, m_nSelEnd), 0, length);
  m_strUndoText = target;
  m_nUndoSelStart = m_nSelStart;
  m_nUndoSelEnd = m_nSelEnd;
  m_bCanUndo = true;
  const CString tag = u"[pelmarisvariable:" + m_arrVariableNames[index] + u"]";
  target = target.Left(start) + tag + target.Mid(end);
  m_nSelStart = m_nSelEnd = start + tag.GetLength();
  return true;
}

void CVariableMenuDlg::Undo() {
  if (!m_bCanUndo) return;
  VariableTarget() = m_strUndoText;
  m_nSelStart = m_nUndoSelStart;
  m_nSelEnd = m_nUndoSelEnd;
  m_bCanUndo = false;
}

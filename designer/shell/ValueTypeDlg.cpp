/*
 * Maps the text in m_valueType to a list selection when the dialog opens, and the selection back
 * to text on OK.
 */
#include "designer/shell/ValueTypeDlg.h"

#include "designer/shell/DialogChecks.h"

CValueTypeDlg::CValueTypeDlg() : CDialogLogic(IDD) { m_strCaption = u"Value type"; }

const std::vector<CString>& CValueTypeDlg::GetItems() {
  static const std::vector<CString> items{u"Date", u"Numeric", u"Text"};  // the list is sorted
  return items;
}

bool CValueTypeDlg::OnInitDialog() {
  m_selected = FindFirstItemBeginningWith(GetItems(), m_valueType);
  return true;
}

bool CValueTypeDlg::OnOK() {
  // Checked before indexing: -1, no selection, yields an empty text.
  const bool selected = m_selected >= 0 && m_selected < static_cast<int>(GetItems().size());
  m_valueType = selected ? GetItems()[m_selected] : CString();
  return true;
}

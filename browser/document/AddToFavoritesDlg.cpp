/*
 * Puts the title in the caption and refuses OK for a name that is blank once trimmed.
 */
#include "browser/document/AddToFavoritesDlg.h"

bool CAddToFavoritesDlg::OnInitDialog() {
  m_strCaption = m_strTitle;
  return true;
}

bool CAddToFavoritesDlg::OnOK() {
  m_strName.Trim();
  if (m_strName.IsEmpty()) {
    AfxMessageBox(u"That name is not valid.");
    return false;
  }
  return true;
}

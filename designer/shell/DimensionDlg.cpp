/*
 * Edits a dimension through copies of its properties. The caller runs LoadFromDimension, shows the
 * dialog, and calls StoreToDimension only after OK; OnOK trims and checks m_name but leaves the
 * dimension alone, so Cancel needs no undo.
 */
#include "designer/shell/DimensionDlg.h"

#include "designer/shell/DialogChecks.h"

CDimensionDlg::CDimensionDlg(CDimension* dimension, CTarnwickDoc* doc)
    : CDialogLogic(IDD), m_pDimension(dimension), m_pDoc(doc) {
  m_strCaption = u"Dimension";
}

void CDimensionDlg::LoadFromDimension() {
  m_name = m_pDimension->m_strName;
  m_kind = m_pDimension->m_nType;
  m_allLevelName = m_pDimension->m_strAllLevelName;
  m_allowSameNameSiblings = m_pDimension->m_nMembersWithSameName;
}

void CDimensionDlg::StoreToDimension() {
  // Marks the document changed even when the values are the same as before.
  m_pDoc->SetChanged(1);
  m_pDimension->m_strName = m_name;
  m_pDimension->m_nType = m_kind;
  m_pDimension->m_strAllLevelName = m_allLevelName;
  m_pDimension->m_nMembersWithSameName = m_allowSameNameSiblings;
}

bool CDimensionDlg::OnOK() {
  CNameRules rules;
  rules.reservedWord = u"Name";
  rules.reservedMessage = u"This is a reserved keyword. Please choose a different name for this dimension.";
  rules.reservedBeforeEmpty = true;
  rules.isDuplicate = [this](const CString& name) {
    for (const auto& dimension : m_pDoc->m_arrDimensions) {
      // The dimension being edited is skipped, or keeping its own name would count as a duplicate.
      if (dimension.get() != m_pDimension && dimension->m_strName.CompareNoCase(name) == 0) return true;
    }
    return false;
  };
  rules.duplicateMessage = u"This dimension name already exists.";
  rules.forbiddenHeader = u"Dimension name can not contain any of the following characters:\n";
  return CheckName(m_name, rules);
}

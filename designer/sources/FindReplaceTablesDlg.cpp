/*
 * Prepares the name lists of the find-and-replace dialog and checks the new name of a single
 * table. The list to search follows m_nLookIn, while the replacement list comes from m_mapTables
 * whatever the choice.
 */
#include "designer/sources/FindReplaceTablesDlg.h"

#include "designer/sources/DottedSourceName.h"
#include "designer/sources/SourcesIds.h"

CFindReplaceTablesDlg::CFindReplaceTablesDlg() : CDialogLogic(IDD_FIND_REPLACE_TABLES) {}

bool CFindReplaceTablesDlg::OnInitDialog() {
  // Set before FillLists, which reads it to choose the names.
  m_nLookIn = kLookInOriginalTable;
  FillLists();
  return true;
}

void CFindReplaceTablesDlg::OnSelchangeLookIn() { FillLists(); }

void CFindReplaceTablesDlg::FillLists() {
  m_arrReplaceItems.RemoveAll();
  for (const auto& entry : m_mapTables) m_arrReplaceItems.Add(DottedSourceName(entry.first));
  m_arrFindItems.RemoveAll();
  const CStringArray& names = m_nLookIn != kLookInDisplayName ? m_arrSourceNames : m_arrDisplayNames;
  // Only source names carry a line feed between schema and table; display names pass unchanged.
  for (const CString& name : names) m_arrFindItems.Add(m_nLookIn != kLookInDisplayName ? DottedSourceName(name) : name);
}

CRenameTableDlg::CRenameTableDlg() : CDialogLogic(IDD_RENAME_TABLE) {}

// Blanks at either end are no part of the name: " Orders " beside "Orders" would make two
// tables of one name, and blanks alone an empty name.
bool CRenameTableDlg::OnOK() {
  m_strName.Trim();
  if (m_strName.IsEmpty()) {
    AfxMessageBox(u"Please enter a valid table name.", MB_OK);
    return false;
  }
  // With no list given, the test for duplicates is skipped.
  if (m_pOtherNames) {
    for (const CString& other : *m_pOtherNames) {
      // Case is ignored, so "orders" is refused beside "Orders".
      if (other.CompareNoCase(m_strName) != 0) continue;
      AfxMessageBox(u"This table name already exists. Please choose another name.", MB_OK);
      return false;
    }
  }
  return true;
}

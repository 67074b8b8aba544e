/*
 * Fills a sorted list of the project's dimensions and turns the chosen row into a dimension
 * pointer. The list holds plain pointers into the document, so it is valid only while those
 * dimensions exist.
 */
#include "designer/shell/SelectDimensionDlg.h"

#include "designer/shell/SortedItems.h"
#include "platform/core/ui_services.h"

CSelectDimensionDlg::CSelectDimensionDlg(CTarnwickDoc* doc) : CDialogLogic(IDD), m_pDoc(doc) {
  m_strCaption = u"Select a dimension";
}

bool CSelectDimensionDlg::OnInitDialog() {
  m_items.clear();
  for (const auto& dimension : m_pDoc->m_arrDimensions) m_items.emplace_back(dimension->m_strName, dimension.get());
  SortItems(m_items);
  m_selected = m_items.empty() ? -1 : 0;
  return true;
}

bool CSelectDimensionDlg::OnOK() {
  // Cleared first, so a refused OK leaves no earlier choice behind.
  m_pDimension = nullptr;
  if (m_selected < 0 || m_selected >= static_cast<int>(m_items.size())) {
    AfxMessageBox(u"Please select a dimension.");
    return false;
  }
  m_pDimension = m_items[static_cast<std::size_t>(m_selected)].second;
  return true;
}

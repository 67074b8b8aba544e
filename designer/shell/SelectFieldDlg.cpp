/*
 * Offers the fields of all tables in the current query as one sorted list and hands back the
 * chosen one. The pointers belong to the document, so the result must not be kept beyond the
 * field's life.
 */
#include "designer/shell/SelectFieldDlg.h"

#include "designer/shell/SortedItems.h"
#include "platform/core/exceptions.h"
#include "platform/core/ui_services.h"

CSelectFieldDlg::CSelectFieldDlg(CTarnwickDoc* doc) : CDialogLogic(IDD), m_pDoc(doc) {
  m_strCaption = u"Select a field";
  const CQuery* query = doc->GetCurrentQuery();
  if (!query || query->m_arrTables.IsEmpty()) {
    AfxMessageBox(u"There is no data in your project. Please link to your database first.");
    // Thrown from the constructor, so PickField passes this exception on to its caller rather than
    // returning null.
    AfxThrowUserException();
  }
}

bool CSelectFieldDlg::OnInitDialog() {
  m_items.clear();
  if (const CQuery* query = m_pDoc->GetCurrentQuery()) {
    for (const auto& table : query->m_arrTables) {
      for (const auto& field : table->m_arrFields) m_items.emplace_back(FieldReferenceText(*field), field.get());
    }
  }
  SortItems(m_items);
  // The first row is preselected after sorting, so the index refers to the order shown.
  m_selected = m_items.empty() ? -1 : 0;
  return true;
}

bool CSelectFieldDlg::OnOK() {
  m_pField = nullptr;
  if (m_selected < 0 || m_selected >= static_cast<int>(m_items.size())) {
    AfxMessageBox(u"Please select a field.");
    return false;
  }
  m_pField = m_items[static_cast<std::size_t>(m_selected)].second;
  return true;
}

CField* PickField(CTarnwickDoc& doc) {
  CSelectFieldDlg dialog(&doc);
  if (RunModal(dialog) != IDOK) return nullptr;
  return dialog.m_pField;
}

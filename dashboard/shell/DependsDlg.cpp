/*
 * Shows the document's dependency records in name order and previews the selected one. The list
 * holds plain pointers to records the document owns, so after each change to the document's array
 * FillList must run before the pointers are used again. FillList also clears the selection, which
 * is why adding and removing end in OnSelChange to select an entry and bring the preview up to
 * date.
 */
#include "dashboard/shell/DependsDlg.h"

#include <algorithm>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/shell/TemplateScan.h"
#include "platform/core/ui_services.h"

CDependsDlg::CDependsDlg(CDashboardDoc& document) : CDialogLogic(IDD), m_document(document) {}

bool CDependsDlg::OnInitDialog() {
  Navigate(u"about:blank");
  FillList();
  return true;
}

void CDependsDlg::FillList() {
  m_arrEntries.clear();
  for (const auto& dependency : m_document.m_arrFileDependencies) m_arrEntries.push_back(dependency.get());
  // The stable sort keeps records whose names are equal ignoring case in document order, so their
  // places do not change between refills.
  std::stable_sort(m_arrEntries.begin(), m_arrEntries.end(), [](const CFileDependency* a, const CFileDependency* b) {
    return a->m_strName.CompareNoCase(b->m_strName) < 0;
  });
  m_nSelection = -1;
}

void CDependsDlg::Navigate(const CString& target) {
  // Without a navigate callback the list still works, only without a preview.
  if (m_fnNavigate) m_fnNavigate(target);
}

void CDependsDlg::OnSelChange(int index) {
  m_nSelection = index >= 0 && index < static_cast<int>(m_arrEntries.size()) ? index : -1;
  if (m_nSelection < 0) {
    Navigate(u"about:blank");
    return;
  }
  const CFileDependency& record = *m_arrEntries[static_cast<std::size_t>(m_nSelection)];
  if (!IsPlainFileName(record.m_strName)) {  // its name would write outside the folder
    Navigate(u"about:blank");
    return;
  }
  record.Extract(m_strPreviewFolder);
  const CString page = WritePreviewPage(m_strPreviewFolder, record.m_strName, true);
  // An empty page path leaves the preview where it was.
  if (!page.IsEmpty()) Navigate(page);
}

void CDependsDlg::OnAdd(const CString& path) {
  const int separator = path.ReverseFind(u'/');
  // With no slash the position is -1 and Mid(0) keeps the whole path; "/tmp/a.css" has its last
  // slash at 4, so Mid(5) gives "a.css".
  const CString name = path.Mid(separator + 1);
  if (!CheckDependencyName(name)) return;
  std::unique_ptr<CFileDependency> record;
  // A text file is read here and its content kept as UTF-16 bytes, with the size counted in bytes;
  // other files are handed to the record by path.
  if (IsTextDependencyName(name)) {
    record = std::make_unique<CFileDependency>(name, CString(), 1);
    record->m_data = Utf16Bytes(ReadTextFile(path, CString()));
    record->m_nSize = static_cast<int>(record->m_data.size());
  } else {
    record = std::make_unique<CFileDependency>(name, path, 0);
  }
  // Taken before the move below empties the owning pointer; it serves to find the new entry once
  // the list is sorted.
  const CFileDependency* added = record.get();
  m_document.m_arrFileDependencies.Add(std::move(record));
  m_bChanged = true;
  FillList();
  // The new entry is selected; the preview follows it rather than keep the previous file.
  OnSelChange(static_cast<int>(std::find(m_arrEntries.begin(), m_arrEntries.end(), added) - m_arrEntries.begin()));
}

void CDependsDlg::OnRemove() {
  if (m_nSelection < 0) return;
  CFileDependency* record = m_arrEntries[static_cast<std::size_t>(m_nSelection)];
  if (AfxMessageBox(u"Are you sure you want to remove this dependency file?\r\n" + record->m_strName, MB_YESNO) != IDYES) return;
  // Saved because FillList resets the selection to -1.
  const int index = m_nSelection;
  // The list is sorted and the document's array is not, so the position is looked up by pointer.
  // The record must not be used after this.
  m_document.m_arrFileDependencies.RemoveAt(m_document.m_arrFileDependencies.IndexOf(record));
  m_bChanged = true;
  FillList();
  // Removing index 2 of three entries gives min(2, 1) = 1, the new last one. Removing the only
  // entry gives min(0, -1) = -1, which blanks the preview.
  OnSelChange(std::min(index, static_cast<int>(m_arrEntries.size()) - 1));
}

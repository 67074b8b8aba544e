#include "browser/document/WorkbookList.h"

#include <memory>

#include "browser/document/ArchiveListFile.h"

void CWorkbook::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    archive << m_strPath << m_timeAdded;
  } else {
    archive >> m_strPath >> m_timeAdded;
  }
}

void CWorkbookList::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    archive << std::int32_t{m_Workbooks.GetSize()};
    for (const auto& workbook : m_Workbooks) workbook->Serialize(archive);
    return;
  }
  std::int32_t count = 0;
  archive >> count;
  for (std::int32_t workbook_idx = 0; workbook_idx < count; ++workbook_idx) {
    auto workbook = std::make_unique<CWorkbook>();
    workbook->Serialize(archive);
    m_Workbooks.Add(std::move(workbook));
  }
}

bool CWorkbookList::Load(const CString& path) {
  return LoadArchiveListFile(path, [this](CArchive& archive) { Serialize(archive); });
}

bool CWorkbookList::Save(const CString& path) {
  return SaveArchiveListFile(path, [this](CArchive& archive) { Serialize(archive); });
}

int CWorkbookList::Add(const CString& path, const CTime& added) {
  for (const auto& workbook : m_Workbooks) {
    if (workbook->m_strPath.CompareNoCase(path) == 0) return -1;
  }
  return m_Workbooks.Add(std::make_unique<CWorkbook>(path, added));
}

void CWorkbookList::Remove(const CString& path) {
  for (int workbook_idx = 0; workbook_idx < m_Workbooks.GetSize(); ++workbook_idx) {
    if (m_Workbooks.GetAt(workbook_idx)->m_strPath.CompareNoCase(path) == 0) {
      m_Workbooks.RemoveAt(workbook_idx);
      return;
    }
  }
}

CTime WorkbookAddedTime() { return CTime(1980, 1, 1, 0, 0, 0); }

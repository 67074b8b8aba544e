#pragma once
#include "browser/document/Workbook.h"
#include "platform/core/collections.h"

// The workbooks listed for a cube ("<cube>.wb"): a count, then each workbook. No header.
class CWorkbookList {
 public:
  void Serialize(CArchive& archive);
  // Adds what the file holds. True when it was read whole or does not exist; false when it
  // could not be opened or is damaged (the workbooks before the damage are kept).
  bool Load(const CString& path);
  // Replaces the file only when the new one is complete; false when it could not be written.
  bool Save(const CString& path);

  // Appends and returns the index; -1 (nothing added) when the path is listed, ignoring case.
  int Add(const CString& path, const CTime& added);
  // Removes the first workbook of that path, ignoring case.
  void Remove(const CString& path);
  int GetCount() const { return m_Workbooks.GetSize(); }
  CWorkbook* GetAt(int index) const { return m_Workbooks.GetAt(index); }

  COwningArray<CWorkbook> m_Workbooks;
};

// The time every listed workbook carries: 1 January 1980, midnight, local time.
CTime WorkbookAddedTime();

#pragma once
#include "platform/core/archive.h"
#include "platform/core/ctime.h"

// A workbook that uses the cube: its path and when it was listed (kept, never shown).
class CWorkbook {
 public:
  CWorkbook() = default;
  CWorkbook(CString path, CTime added) : m_strPath(std::move(path)), m_timeAdded(added) {}

  // The path, then the time in the archive's time form.
  void Serialize(CArchive& archive);

  CString m_strPath;
  CTime m_timeAdded;
};

#pragma once
// A file carried inside a dashboard (an image or style sheet its templates name), extracted
// into the document's folder at each render.
#include <cstdint>
#include <vector>

#include "platform/core/archive.h"
#include "platform/core/cstring.h"

class CFileDependency {
 public:
  CFileDependency() = default;
  // Reads the whole source file; one that cannot be read gives an empty dependency.
  CFileDependency(const CString& name, const CString& source_path, int kind);

  // Name, time (marker + 64-bit seconds, or a bare 32-bit time when loading), kind, size, data.
  void Serialize(CArchive& ar);
  // Writes folder + "/" + name (FF FE first for kind 1) with the stored time and returns that
  // path; throws CFileException when it cannot be written (a full disk, the file-size limit).
  // The name must be a plain file name.
  CString Extract(const CString& folder) const;

  int m_nKind = 0;
  std::int64_t m_time = 0;  // seconds since 1970, UTC
  CString m_strName;
  std::vector<std::uint8_t> m_data;
  int m_nSize = 0;
};

// False for a name that is empty or holds "/", "\", ".." or a control character: such a name
// would reach outside the folder it is written to.
bool IsPlainFileName(const CString& name);

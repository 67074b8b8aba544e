#pragma once
// The text-file wizard's file search: the files that the first entry of its list names, where
// the entry's last part may hold "*" and "?" (matched ignoring case, as the file system of the
// design does), in name order.
#include <vector>

#include "designer/model/SourceFileList.h"
#include "platform/core/collections.h"

class CTextFileSearch {
 public:
  void AddFile(const CString& path) { m_files.Add(path); }
  // Starts on the first entry; false when the list is empty or no regular file matches.
  bool FindFirst();
  // The next regular file of the same search.
  bool FindNext();
  // The folder of the first entry followed by the name of the file found last.
  CString GetCurrentPath() const;
  // Harmless without an open search.
  void CloseFind();

  CStringArray m_files;
  CString m_strFolder;  // the first entry up to its last "/", with it

 private:
  std::vector<CString> m_found;  // matching names, sorted
  size_t m_nNext = 0;
  CString m_strCurrent;
};

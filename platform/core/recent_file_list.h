#pragma once
// MFC's recent-file list in MFC's profile layout: section "Recent File List", entries
// "File1" to "FileN", most recent first. Like MFC's, the list has a fixed size and empty
// slots; GetSize is that size.
#include <optional>
#include <vector>

#include "platform/core/cstring.h"

class CRecentFileList {
 public:
  // entry_format holds one "%d" (1-based index).
  CRecentFileList(int start_index, const CString& section, const CString& entry_format, int size);

  int GetSize() const { return static_cast<int>(paths_.size()); }
  // An empty text for an empty slot.
  const CString& operator[](int index) const { return paths_.at(static_cast<std::size_t>(index)); }

  // Moves the path, made whole, to the front (an entry equal to it goes; paths are compared
  // exactly, as file names are case-sensitive here); the last entry drops out when the list is full. By
  // value, since the path may be one of the entries that move.
  void Add(CString path);
  // Removes one entry; the ones after it move up. An index outside the list is ignored.
  void Remove(int index);

  // Empty slots and entries that are not absolute paths are skipped when reading.
  void ReadList();
  // Rewrites the whole section, empty slots left out.
  void WriteList() const;

  // The text a menu shows for an entry: its file name when the file lies in current_folder,
  // else its full path; nullopt for an empty slot.
  std::optional<CString> GetDisplayName(int index, const CString& current_folder) const;

  int m_nStart;  // the first command id's offset (0 for ID_FILE_MRU_FILE1)

 private:
  CString EntryName(int index) const;

  CString section_;
  CString entry_format_;
  std::vector<CString> paths_;
};

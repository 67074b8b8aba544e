#include "platform/core/recent_file_list.h"

#include <algorithm>

#include "platform/core/profile.h"
#include "platform/core/whole_path.h"

CRecentFileList::CRecentFileList(int start_index, const CString& section, const CString& entry_format, int size)
    : m_nStart(start_index), section_(section), entry_format_(entry_format), paths_(std::max(size, 0)) {}

void CRecentFileList::Add(CString path) {
  if (path.IsEmpty() || paths_.empty()) return;
  path = pelmaris::core::WholePath(path);
  auto found = std::find(paths_.begin(), paths_.end(), path);
  if (found == paths_.end()) found = paths_.end() - 1;
  std::rotate(paths_.begin(), found, found + 1);
  paths_.front() = std::move(path);
}

void CRecentFileList::Remove(int index) {
  if (index < 0 || index >= GetSize()) return;
  paths_.erase(paths_.begin() + index);
  paths_.emplace_back();
}

CString CRecentFileList::EntryName(int index) const {
  CString name;
  name.Format(entry_format_.GetString(), index + 1);
  return name;
}

void CRecentFileList::ReadList() {
  std::vector<CString> read;
  for (int index = 0; index < GetSize(); ++index) {
    const CString path = pelmaris::core::GetProfileString(section_, EntryName(index));
    if (path.Left(1) == u"/") read.push_back(path);
  }
  read.resize(paths_.size());
  paths_ = std::move(read);
}

void CRecentFileList::WriteList() const {
  pelmaris::core::WriteProfileString(section_, nullptr, nullptr);
  int written = 0;
  for (const CString& path : paths_) {
    if (path.IsEmpty()) continue;
    pelmaris::core::WriteProfileString(section_, EntryName(written++).GetString(), path.GetString());
  }
}

std::optional<CString> CRecentFileList::GetDisplayName(int index, const CString& current_folder) const {
  if (index < 0 || index >= GetSize() || paths_[index].IsEmpty()) return std::nullopt;
  const CString& path = paths_[index];
  CString folder = current_folder;
  if (folder.Right(1) != u"/") folder += u"/";
  const CString rest = path.Mid(folder.GetLength());
  if (path.Left(folder.GetLength()) == folder && rest.Find(u'/') < 0) return rest;
  return path;
}

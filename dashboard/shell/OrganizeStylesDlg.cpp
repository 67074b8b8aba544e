/*
 * Shows the style files of each subfolder of the storage as a two-level tree held in m_folders,
 * and renames or deletes the files behind it. A tree item is a pair of indexes into that list, so
 * it holds only until the list is refilled or a style is erased. A label edit takes two calls: the
 * first notes the file's path, the second moves that file and updates its entry. The disk is
 * changed first, and the list only once that has succeeded.
 */
#include "dashboard/shell/OrganizeStylesDlg.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "dashboard/engine/Styles.h"
#include "platform/core/process.h"
#include "platform/core/ui_services.h"

namespace {

// Anything at the path, a folder too: a folder that took a style's place is reported when it
// cannot be deleted or renamed, not passed over as a missing file.
bool Exists(const CString& path) {
  // With an error_code a path that cannot be examined counts as absent instead of throwing.
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(path.ToUtf8()), error);
}

// Moves a file only when nothing is at the target; errno tells why not.
bool RenameNoReplace(const CString& from, const CString& to) {
  const std::string source = from.ToUtf8();
  const std::string target = to.ToUtf8();
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two errors mean that the flag is not supported; any other, such as EEXIST, is final and
  // stays in errno for the caller's message.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: a hard link fails on an existing target just the same.
  if (::link(source.c_str(), target.c_str()) != 0) return false;
  ::unlink(source.c_str());
  return true;
}

}  // namespace

bool COrganizeStylesDlg::OnInitDialog() {
  FillTree();
  return true;
}

void COrganizeStylesDlg::FillTree() {
  m_folders.clear();
  std::error_code error;
  // A storage that is missing or cannot be opened sets error, which skips the loop and leaves the
  // tree empty.
  std::filesystem::directory_iterator entries(std::filesystem::path(m_strStorage.ToUtf8()), error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (!entries->is_directory(error)) continue;
    const CString name(entries->path().filename().string());
    m_folders.push_back({name, ListStyleFiles(m_strStorage + u"/" + name)});
  }
  // Names that differ only in case compare equal and keep the order in which they were read.
  std::stable_sort(m_folders.begin(), m_folders.end(),
                   [](const StyleFolder& a, const StyleFolder& b) { return a.name.CompareNoCase(b.name) < 0; });
  // After a refill the old indexes may point at other entries, so the selection is dropped, which
  // also disables both buttons.
  OnSelChanged(std::nullopt);
}

// Null for a folder item, whose style is -1, and for indexes out of range. The pointer leads into
// m_folders and must not be kept across a refill or an erase.
const StyleFile* COrganizeStylesDlg::GetStyle(const Item& item) const {
  if (item.folder < 0 || item.folder >= static_cast<int>(m_folders.size())) return nullptr;
  const auto& styles = m_folders[static_cast<std::size_t>(item.folder)].styles;
  if (item.style < 0 || item.style >= static_cast<int>(styles.size())) return nullptr;
  return &styles[static_cast<std::size_t>(item.style)];
}

void COrganizeStylesDlg::OnSelChanged(std::optional<Item> item) {
  m_selection = item;
  UpdateButtons();
}

void COrganizeStylesDlg::UpdateButtons() {
  const bool style = m_selection && GetStyle(*m_selection);
  EnableControl(IDC_RENAME, style);
  EnableControl(IDC_DELETE, style);
}

bool COrganizeStylesDlg::OnBeginLabelEdit(const Item& item) {
  const StyleFile* style = GetStyle(item);
  if (!style) return false;
  // A file that has vanished since the list was filled still lets the edit begin; the empty path
  // makes OnEndLabelEdit report it.
  m_strOldPath = Exists(style->path) ? style->path : CString();
  return true;
}

bool COrganizeStylesDlg::OnEndLabelEdit(const Item& item, const std::optional<CString>& new_text) {
  const StyleFile* style = GetStyle(item);
  if (!new_text || !style) return false;
  if (!new_text->IsEmpty() && !IsValidStyleName(*new_text)) {
    AfxMessageBox(u"Please enter a valid style name.");
    return false;
  }
  if (m_strOldPath.IsEmpty()) {
    AfxMessageBox(u"Could not find the file of this style:\r\n" + style->path, MB_ICONEXCLAMATION);
    return false;
  }
  const CString folder = m_strStorage + u"/" + m_folders[static_cast<std::size_t>(item.folder)].name;
  const CString new_path = StyleFilePath(folder, *new_text);
  // An unchanged name must end here, because moving a file onto itself would be refused as an
  // existing target.
  if (new_path == m_strOldPath) return true;
  if (!RenameNoReplace(m_strOldPath, new_path)) {
    // errno is read straight after the failed move, before another call can overwrite it.
    const CString reason = errno == EEXIST ? CString(u"A style of this name exists already.") : CString(std::strerror(errno));
    AfxMessageBox(u"Could not rename this style:\r\n" + m_strOldPath + u"\r\n\r\n" + reason, MB_ICONEXCLAMATION);
    return false;
  }
  // The entry keeps its place and the list is not sorted again, so the indexes held by tree items
  // stay valid.
  auto& renamed = m_folders[static_cast<std::size_t>(item.folder)].styles[static_cast<std::size_t>(item.style)];
  renamed = {*new_text, new_path};
  m_strOldPath.Empty();
  return true;
}

bool COrganizeStylesDlg::OnDelete() {
  if (!m_selection) return false;
  const StyleFile* style = GetStyle(*m_selection);
  if (!style || !Exists(style->path)) return false;
  if (AfxMessageBox(u"Are you sure you want to delete this style?\r\n\r\n" + style->path, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
    return false;
  }
  if (::unlink(style->path.ToUtf8().c_str()) != 0) {
    AfxMessageBox(u"Could not delete this style:\r\n" + style->path + u"\r\n\r\n" + CString(std::strerror(errno)), MB_ICONEXCLAMATION);
    return false;
  }
  auto& styles = m_folders[static_cast<std::size_t>(m_selection->folder)].styles;
  // The styles after it move down by one index (style 2 becomes 1), and the pointer in style no
  // longer leads to the deleted entry.
  styles.erase(styles.begin() + m_selection->style);
  OnSelChanged(std::nullopt);
  return true;
}

void COrganizeStylesDlg::OnOpenStorage() {
  if (!m_strStorage.IsEmpty()) pelmaris::core::OpenWithDesktopOrSay(m_strStorage);
}

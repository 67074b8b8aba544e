#include "dashboard/engine/BackedUpCommit.h"

#include "platform/core/text_escape.h"

bool BackedUpCommit::Run(std::size_t count, CString& text) {
  if (!Prepare(count, text)) return false;
  std::vector<Kept> kept;
  for (std::size_t index = 0; index < count; ++index) {
    kept.push_back(KeepOld(index, text));
    if (kept.back() != Kept::failed && PutNew(index, text)) continue;
    text += RemoveUnplaced(index);
    text += PutBack(index, kept);
    return false;
  }
  std::vector<std::size_t> backups;
  for (std::size_t index = 0; index < count; ++index) {
    if (kept[index] == Kept::backup) backups.push_back(index);
  }
  text = RemoveBackups(backups);
  return true;
}

// Newest first. The failed file never went in place: where its backup is a second name or a
// copy, the file there is still the last good run's and only the backup goes.
CString BackedUpCommit::PutBack(std::size_t failed, const std::vector<Kept>& kept) {
  using pelmaris::core::LogValue;
  CString differing;
  CString left;
  for (std::size_t index = failed + 1; index-- > 0;) {
    if (index == failed && (kept[index] != Kept::backup || BackupLeavesFileInPlace())) {
      if (kept[index] == Kept::backup) left = RemoveBackups({index});
      continue;
    }
    if (kept[index] == Kept::backup ? PutOldBack(index) : RemoveNew(index)) {
      if (kept[index] == Kept::backup) left += PutBackNote(index);
      continue;
    }
    differing += u"\r\n\"" + LogValue(Destination(index)) + u"\"";
    // The backup that could not go back is all that is left of the last good run's file.
    if (kept[index] == Kept::backup) differing += u", the last good run's file is kept as \"" + LogValue(Backup(index)) + u"\"";
  }
  if (differing.IsEmpty()) return left;
  return left + u"\r\nThe files replaced so far could not all be put back; these now differ from the last good run:" + differing;
}

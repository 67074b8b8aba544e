#include "dashboard/engine/BackedUpCommit.h"

#include "platform/core/text_escape.h"

bool BackedUpCommit::Run(std::size_t count, CString& failure) {
  std::vector<Kept> kept;
  for (std::size_t index = 0; index < count; ++index) {
    kept.push_back(KeepOld(index, failure));
    if (kept.back() != Kept::failed && PutNew(index, failure)) continue;
    failure += RemoveUnplaced(index);
    failure += PutBack(index, kept);
    return false;
  }
  std::vector<std::size_t> backups;
  for (std::size_t index = 0; index < count; ++index) {
    if (kept[index] == Kept::backup) backups.push_back(index);
  }
  RemoveBackups(backups);
  return true;
}

// Newest first. The failed file never went in place: only its backup, if it has one, goes back.
CString BackedUpCommit::PutBack(std::size_t failed, const std::vector<Kept>& kept) {
  using pelmaris::core::LogValue;
  CString differing;
  for (std::size_t index = failed + 1; index-- > 0;) {
    if (kept[index] == Kept::backup ? PutOldBack(index) : (index == failed || RemoveNew(index))) continue;
    differing += u"\r\n\"" + LogValue(Destination(index)) + u"\"";
    // The backup that could not go back is all that is left of the last good run's file.
    if (kept[index] == Kept::backup) differing += u", the last good run's file is kept as \"" + LogValue(Backup(index)) + u"\"";
  }
  if (differing.IsEmpty()) return CString();
  return u"\r\nThe files replaced so far could not all be put back; these now differ from the last good run:" + differing;
}

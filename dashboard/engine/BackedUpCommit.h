#pragma once
// Puts the files of a publishing run in place one by one, in order, each file it replaces first
// kept under a backup name beside it. When a step fails, the files replaced so far are put back,
// so the destination shows the last good run and never a mix of two runs.
#include <cstddef>
#include <vector>

#include "platform/core/cstring.h"

class BackedUpCommit {
 public:
  virtual ~BackedUpCommit() = default;

  // True when all count files are in place; their backups are then removed, and text names any
  // that stays. False with the text to log: the failed step's, followed, when putting back
  // failed too, by each file that now differs from the last good run.
  bool Run(std::size_t count, CString& text);

 protected:
  enum class Kept { backup, nothing, failed };
  // Where every step goes to the destination at once, it goes here; KeepOld and PutNew then say
  // how each went. False, with the text to log, when that cannot be told: nothing is put back.
  virtual bool Prepare(std::size_t /*count*/, CString& /*text*/) { return true; }
  // Keeps the file at the destination under its backup name; nothing when there is none.
  virtual Kept KeepOld(std::size_t index, CString& failure) = 0;
  // The backup is a second name or a copy, not the file moved away.
  virtual bool BackupLeavesFileInPlace() const = 0;
  virtual bool PutNew(std::size_t index, CString& failure) = 0;
  // The backup back under its destination's name, replacing the new file if it is there.
  virtual bool PutOldBack(std::size_t index) = 0;
  // What the log says of a file put back that is not quite the file it was.
  virtual CString PutBackNote(std::size_t /*index*/) { return CString(); }
  // The new file of a destination that had none.
  virtual bool RemoveNew(std::size_t index) = 0;
  // Best effort; the text to log when some may be left.
  virtual CString RemoveBackups(const std::vector<std::size_t>& indexes) = 0;
  // The new files from index on, never put in place; the text to log when some may be left.
  virtual CString RemoveUnplaced(std::size_t from) = 0;
  virtual CString Destination(std::size_t index) const = 0;
  virtual CString Backup(std::size_t index) const = 0;

 private:
  CString PutBack(std::size_t failed, const std::vector<Kept>& kept);
};

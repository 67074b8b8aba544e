#pragma once
// Clearing what a publishing run that died left beside its targets, in a folder or on a
// server, from its record. Nothing of it is trusted beyond what the record names and what the
// next run can see for itself.
#include <functional>
#include <vector>

#include "dashboard/engine/PublishingTurn.h"
#include "platform/core/cstring.h"

// What the next run finds at a name the dead run recorded.
enum class DeadRunFile {
  absent,
  present,
  foreign,  // there but not the dead run's (another user's, not a regular file): left and named
  unknown,  // cannot be told (a check the server refused): nothing is cleared
};

// The file operations clearing needs, on paths in the destination folder.
struct DeadRunFiles {
  std::function<DeadRunFile(const CString& path, CString& why)> find;
  // True once the file is at to and no longer at from (confirmed by the folder or the server).
  std::function<bool(const CString& from, const CString& to)> move;
  // Best effort; the text to log when some may be left.
  std::function<CString(const std::vector<CString>& paths)> remove;
  // Where a destination can tell: whether the target still holds the very file the dead run
  // placed there (its identity in the record), the only one a backup goes back over. Unset: it
  // is taken to.
  std::function<bool(const PublishingTurn::File& file, const CString& target)> holdsPlaced = {};
};

// Killed while its files went in place (a staged file of it still waits), the dead run had
// replaced some targets already: each goes back to the file it replaced, so the site is the
// last good run's whole, unless the target no longer holds the file the dead run placed there
// (another run's newer file stays, and the log names it); only then do its staged files and
// backups go. A check that cannot be
// answered, or a file that cannot be put back, stops the clearing with nothing removed: false,
// with text naming what is left.
bool ClearDeadRun(const CString& folder, const std::vector<PublishingTurn::File>& files, const DeadRunFiles& io, CString& text);

#pragma once
// Where a published name leads. A symbolic link at the name, or on the way to it, is followed
// only where the step is safe as systemd's path chasing judges it: from a folder of root's or
// of this user's anywhere, from any other folder only when the link and what it leads to are
// that folder owner's, so that a folder's owner cannot lead a run into someone else's files.
// In a shared folder (sticky bit) the link must also be this user's or the folder owner's: the
// kernel's own rule for links there, which a machine need not have switched on.
// The walk goes one part at a time, each folder held open (O_PATH) and each link read from
// what was checked, so that a folder swapped for a link after a check is never passed through;
// every later step acts relative to the folder held at the end.
#include <string>

#include "dashboard/engine/UniqueFd.h"

struct TrustedPlace {
  UniqueFd folder;   // holds the name
  std::string name;  // one part, which may be missing
  std::string path;  // absolute, every link resolved
  std::string link;  // the link followed at the name itself, when there was one
};

// The link a walk would not follow, and why.
struct RefusedLink {
  enum class Why { none, shared, otherOwner };
  std::string link;
  Why why = Why::none;
};

// With trusted links followed (refused names the one that is not: EACCES), or with none at all
// (strict: a link anywhere is ELOOP). 0, or the system's error code. Only the last part may be
// missing, unless a link names it.
int ResolveTrustedPlace(const std::string& path, TrustedPlace& place, RefusedLink& refused);
int ResolveStrictPlace(const std::string& path, TrustedPlace& place);
// A name in a folder held open at folderPath.
int ResolveTrustedName(int folder, const std::string& folderPath, const std::string& name, TrustedPlace& place, RefusedLink& refused);
// The folder the path leads to, held open. 0, ENOTDIR, or the walk's error.
int OpenTrustedFolder(const std::string& path, UniqueFd& folder, std::string& resolved, RefusedLink& refused);

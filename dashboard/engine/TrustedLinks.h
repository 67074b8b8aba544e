#pragma once
// Where a published name leads. A symbolic link at the name, or on the way to it, in a shared
// folder (sticky bit) is followed only when it is this user's or the folder owner's: the
// kernel's own rule for links in sticky folders, which a machine need not have switched on.
#include <string>

// The path, absolute, with every link on the way resolved; its last part may be missing,
// unless a link names it. 0, or the system's error code: EACCES for a link that is not
// followed, which refused then names.
int ResolveTrustedLinks(const std::string& path, std::string& resolved, std::string& refused);

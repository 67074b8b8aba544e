#pragma once
// The one form in which a document is known from the moment it is opened: a relative name
// means nothing to a program started in another folder (a scheduled run, another program, the
// next start).
#include <string>

#include "platform/core/cstring.h"

namespace pelmaris::core {

// The path joined to the working folder when relative, without "." and ".." steps, doubled
// separators or a trailing "/", worked out on the text alone: symbolic links are not followed
// and the file need not exist. The bytes of the names are kept as they are. An empty path stays
// empty; when the working folder cannot be read the path comes back as given.
std::string WholePath(const std::string& path);
CString WholePath(const CString& path);

}  // namespace pelmaris::core

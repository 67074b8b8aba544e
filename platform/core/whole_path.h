#pragma once
// The one form in which a document is known from the moment it is opened: a relative name
// means nothing to a program started in another folder (a scheduled run, another program, the
// next start).
#include <string>
#include <string_view>

#include "platform/core/cstring.h"

namespace pelmaris::core {

// The path joined to the working folder when relative, without "." and ".." steps, doubled
// separators or a trailing "/", worked out on the text alone: symbolic links are not followed
// and the file need not exist. The bytes of the names are kept as they are. An empty path stays
// empty; when the working folder cannot be read the path comes back as given.
std::string WholePath(const std::string& path);
CString WholePath(const CString& path);

// A publishing destination, which the dashboard fills in before it writes there: one that starts
// with a variable ("[pelmarisvariable:...") names its folder itself and stays as typed; any other
// is made whole, so that a run scheduled from it, which starts elsewhere, writes the same file.
CString WholeDestination(const CString& destination);

// Why a path given as bytes (an argument, a name a file dialog hands back) cannot be a
// document's path: a document is known by its path as text, and a name that is not UTF-8 has
// no text form. The message shows the path and its first such name with the bytes that are
// not UTF-8 as \xHH. Empty when every name is UTF-8.
CString NonUtf8PathMessage(std::string_view path);
// The same for a program's argument, which may be a switch with a path after its ":"
// ("/log:/tmp/x.log"): the path is the part that is named.
CString NonUtf8ArgumentMessage(std::string_view argument);

}  // namespace pelmaris::core

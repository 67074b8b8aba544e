#pragma once
// A file only its owner may read: scripts holding connection strings, the values they read,
// their output, extracted attachments.
#include <string_view>

#include "platform/core/cstring.h"

namespace pelmaris::core {

// Creates or replaces the file at path with bytes, owner read and write only, also when an
// older file there had wider rights. False with errno set when the file cannot be opened,
// made private or written whole; nothing is written to a file that could not be made private.
bool WritePrivateFile(const CString& path, std::string_view bytes);
// The same, throwing CFileException naming the path and the system's reason on failure.
void WritePrivateFileOrThrow(const CString& path, std::string_view bytes);
// Creates a new file at path with bytes, owner read and write only. Fails with EEXIST when
// anything is at path already, a link included: a name in a shared folder must never lead
// into a file someone else put there. A new file that cannot be written whole is removed.
bool WriteNewPrivateFile(const CString& path, std::string_view bytes);

}  // namespace pelmaris::core

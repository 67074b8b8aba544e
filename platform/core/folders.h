#pragma once
// The user's folders and the Windows-style result codes of folder operations. Paths are
// returned without a trailing "/".
#include <cstdint>

#include "platform/core/cstring.h"

namespace pelmaris::core {

// Windows result codes that callers test for.
constexpr int ERROR_SUCCESS = 0;
constexpr int ERROR_FILE_NOT_FOUND = 2;
constexpr int ERROR_PATH_NOT_FOUND = 3;
constexpr int ERROR_ACCESS_DENIED = 5;
constexpr int ERROR_FILE_EXISTS = 80;
constexpr int ERROR_DISK_FULL = 112;
constexpr int ERROR_BAD_PATHNAME = 161;
constexpr int ERROR_ALREADY_EXISTS = 183;
constexpr int ERROR_FILENAME_EXCED_RANGE = 206;
// errno values with no Windows counterpart are reported as this base plus errno.
constexpr int kErrnoCodeBase = 0x4000;

// A Windows-style code for an errno value.
int ErrorCodeFromErrno(int errno_value);
// The text for the low 16 bits of a code (Windows codes and HRESULTs alike); empty when the
// code is unknown. At most 512 characters.
CString FormatSystemMessage(int64_t code);

// $HOME (the root when unset) without a trailing "/"; the root itself is "", so appending
// "/name" is always right.
CString GetHomeFolder();
// $XDG_CONFIG_HOME, else ~/.config; not created here. A setting that is not absolute counts as
// none, and so does one not named in UTF-8 (said once on standard error).
CString GetUserConfigFolder();
// The user's documents folder: the one the desktop's user-dirs.dirs names, else ~/Documents,
// each when it is there; else the home folder. Never created here.
CString GetDocumentsFolder();
// $XDG_DATA_HOME, else ~/.local/share; created when missing. Settings count as for the config
// folder.
CString GetLocalAppDataFolder();
// Shared data lives per user too: scheduled work runs as the user who set it up.
CString GetCommonAppDataFolder();
// "Pelmaris" inside the local application data, created 0700 when missing.
CString GetProductFolder();

// Creates the folder and every missing parent (new folders 0700). Returns ERROR_SUCCESS when
// created, ERROR_ALREADY_EXISTS when the folder exists, ERROR_FILE_EXISTS when a file stands at
// the path, ERROR_BAD_PATHNAME for a relative or empty path, else a code from errno.
int CreateDirectoryRecursive(const CString& path);
// Whether the temporary folders of the programs take a result of CreateDirectoryRecursive as
// success: created, already there, or a file at the path (which the next write then reports).
bool IsCreatedFolderResult(int result);
// Deletes the folder with its contents (links are removed, never followed). True when the
// folder is gone afterwards.
bool DeleteDirectoryRecursive(const CString& path);

// `count` capital letters A-Z from rand() (rand() % 26 + 'A'), for temporary names.
CString RandomCapitals(int count);

}  // namespace pelmaris::core

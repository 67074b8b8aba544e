#pragma once
// The files a text table reads. An entry of its file list is a path whose last part may be a
// pattern ("*" any run of characters, "?" one, letters ignoring case, as the file system of
// the design matches them): the previews and the build read the same files from it.
#include "platform/core/collections.h"

// True when name matches the pattern.
bool MatchesFilePattern(const CString& pattern, const CString& name);

// Whether the entry's last part is a pattern.
bool IsFilePattern(const CString& entry);

// The regular files of the entry's folder that its pattern matches, in name order.
CStringArray FindMatchingFiles(const CString& entry);

// Every entry as the files it names: a pattern by its matches, any other entry as it stands
// (a missing file is the reader's to report).
CStringArray ExpandSourceFileList(const CStringArray& entries);

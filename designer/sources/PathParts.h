#pragma once
// The parts of a file path ("/" separators) that the link commands remember and show.
#include "platform/core/cstring.h"

// Everything after the last "/", or the whole text without one.
CString FileNamePart(const CString& path);
// The folder of path up to and including its last "/"; empty without one.
CString FolderPart(const CString& path);

#pragma once
// The dashboard hand-over's clipboard: the report record in "PELMARIS_CLIPBOARD_FORMAT" and
// the MDX as text, in one composite.
#include "browser/document/PelmarisReaderDoc.h"

inline constexpr const char* kReportClipboardFormat = "PELMARIS_CLIPBOARD_FORMAT";

// False (after its message) when the clipboard could not be opened.
bool CopyReportToClipboard(const CPelmarisReaderDoc& doc);

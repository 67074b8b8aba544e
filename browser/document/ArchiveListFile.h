#pragma once
// The favorites and the workbook list are small archive files that the browser reads whole and
// never replaces with less than it read.
#include <functional>

#include "platform/core/archive.h"

// Reads the file through load. True when it was read whole, is missing or is empty; false when
// it could not be opened or is damaged (what load read whole before the damage stays).
bool LoadArchiveListFile(const CString& path, const std::function<void(CArchive&)>& load);
// Replaces the file only when the new one is complete; false (the old file untouched) otherwise.
bool SaveArchiveListFile(const CString& path, const std::function<void(CArchive&)>& store);

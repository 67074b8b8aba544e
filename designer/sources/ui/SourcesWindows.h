#pragma once
// Registers the windows of the data-source dialogs with the modal runner; the designer calls
// it once at start.
#include <vector>

#include "designer/sources/SourceFileChoice.h"

void RegisterSourcesWindows();

// The open-file dialog of the file links: the chosen paths, none when cancelled.
std::vector<CString> ShowSourceFileDialog(const SourceFileChoice& choice);

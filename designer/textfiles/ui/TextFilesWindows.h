#pragma once
// Registers the windows of the text import wizard and the file list with the modal runner;
// the designer calls it once at start.
#include <optional>

#include "designer/textfiles/TextFileChooser.h"
#include "platform/core/collections.h"

void RegisterTextFilesWindows();

// The open-file dialog of the text-file commands: the chosen paths, nullopt when cancelled.
std::optional<CStringArray> ShowTextFileDialog(const TextFileChoice& choice);

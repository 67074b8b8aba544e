#pragma once
// Registers the windows of the text import wizard and the file list with the modal runner,
// and the open-file dialog of the text-file commands; the designer calls it once at start.
void RegisterTextFilesWindows();

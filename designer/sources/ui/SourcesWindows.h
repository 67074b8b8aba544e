#pragma once
// Registers the windows of the data-source dialogs with the modal runner; the designer calls
// it once at start.
void RegisterSourcesWindows();

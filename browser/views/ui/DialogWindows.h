#pragma once
// Registers the windows of the browser's dialogs with the modal runner.
void RegisterBrowserDialogWindows();

// One per dialog window file.
void RegisterTopTenWindow();
void RegisterFilterWindow();
void RegisterFavoritesWindows();
void RegisterRefreshWorkbooksWindow();

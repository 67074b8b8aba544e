#include "browser/views/ui/DialogWindows.h"

void RegisterBrowserDialogWindows() {
  RegisterTopTenWindow();
  RegisterFilterWindow();
  RegisterFavoritesWindows();
  RegisterRefreshWorkbooksWindow();
}

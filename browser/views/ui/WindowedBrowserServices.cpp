#include "browser/views/ui/WindowedBrowserServices.h"

#include "browser/views/TopTenDlg.h"
#include "browser/views/ui/WaitDlg.h"
#include "platform/ui/screen_metrics.h"

void FillWindowedBrowserServices(CBrowserServices& services) {
  services.waitUntilEnded = RunWaitDialog;
  services.screenLogPixelsY = pelmaris::ui::ScreenPixelsPerInch;
  services.chooseTopFunction = RunTopTenDialog;
}

/*
 * Fills the services for a program without a window and lists the ones that are still unset. The
 * headless fill leaves chooseTopFunction and chooseWorkbooks as they are, since both need a
 * dialog.
 */
#include "browser/document/BrowserServices.h"

#include <chrono>

#include "browser/document/QueryWorker.h"
#include "platform/core/ui_services.h"

namespace {

// What a screen of unknown resolution is taken to have.
constexpr int kDefaultLogPixelsY = 96;

// Waits an hour at a time and starts again after each timeout, so the wait itself has no limit;
// the title has no use without a window.
void BlockUntilEnded(Waitable& handle, const CString&) {
  while (!handle.WaitFor(std::chrono::hours(1))) {
  }
}

}  // namespace

// A ninth service has to raise this number and join the list in Missing().
static_assert(pelmaris::core::HoldsServices<CBrowserServices>(8), "Missing() lists every service");

std::vector<std::string> CBrowserServices::Missing() const {
  return pelmaris::core::MissingServices(waitUntilEnded, waitQuietly, screenLogPixelsY, chooseTopFunction, chooseWorkbooks, showView,
                                         setFavoritesButtonText, tellOverMainWindow);
}

void FillHeadlessBrowserServices(CBrowserServices& services) {
  services.waitUntilEnded = BlockUntilEnded;
  services.waitQuietly = [](Waitable& handle, std::chrono::milliseconds time) { return handle.WaitFor(time); };
  services.screenLogPixelsY = [] { return kDefaultLogPixelsY; };
  services.showView = [](int) {};
  services.setFavoritesButtonText = [](const CString&) {};
  services.tellOverMainWindow = [](const CString& text) { AfxMessageBox(text); };
}

#include "dashboard/engine/PublishingSteps.h"

#include <chrono>

namespace {

// Runs into one destination wait this long for each other, then fail.
constexpr std::chrono::seconds kPublishingWait{60};

}  // namespace

void DoWithWait(CDashboardDoc* document, const CString& caption, bool unattended, const std::function<void()>& work) {
  if (unattended) {
    work();
    return;
  }
  document->GetServices().interactiveWorkRunner(caption, work);
}

bool TakeTurn(PublishingTurn& turn, CDashboardDoc* document, bool unattended, CString& error) {
  bool taken = false;
  DoWithWait(document, u"Waiting for another run...", unattended, [&] { taken = turn.Take(kPublishingWait, error); });
  return taken;
}

/*
 * Looks for a window manager on the display and, when there is none, starts one as a child process
 * that ends with this object.
 */
#include "platform/ui/testing/test_window_manager.h"

#include <cstdlib>
#include <filesystem>

#include "platform/ui/testing/gui_test.h"

namespace pelmaris::ui::testing {
namespace {

constexpr const char* kWindowManager = "/usr/bin/openbox";

// A second manager on a managed display exits at once.
bool WindowManagerRuns() {
  // The pipeline's status is grep's, so a missing xprop also counts as no manager.
  return std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0;
}

}  // namespace

TestWindowManager::~TestWindowManager() {
  // Empty when the display already had a manager, which is left running.
  if (!started_) return;
  if (started_->IsRunning()) started_->Terminate();
  started_->Wait();
}

TestWindowManager::Outcome TestWindowManager::Ensure() {
  if (WindowManagerRuns()) return Outcome::kRuns;
  if (!std::filesystem::exists(kWindowManager)) return Outcome::kNotInstalled;
  pelmaris::core::ProcessOptions options;
  options.argv = {CString(kWindowManager), u"--sm-disable"};
  options.stdout_file = CString(TestHome() + "/openbox.out");
  options.stderr_to_stdout = true;
  started_.emplace();
  if (!started_->Start(options)) return Outcome::kDidNotStart;
  // A started process does not manage the display yet, so its mark on the root window is awaited
  // for up to 10 s.
  return PumpUntil(WindowManagerRuns, 10000) ? Outcome::kRuns : Outcome::kDidNotStart;
}

}  // namespace pelmaris::ui::testing

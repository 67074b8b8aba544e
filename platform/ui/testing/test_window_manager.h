#pragma once
// The window manager a windowed test needs: the display's own when one runs (the test runner
// starts one), else openbox started for the test and stopped with it.
#include <optional>

#include "platform/core/process.h"

namespace pelmaris::ui::testing {

class TestWindowManager {
 public:
  enum class Outcome { kRuns, kNotInstalled, kDidNotStart };

  TestWindowManager() = default;
  TestWindowManager(const TestWindowManager&) = delete;
  TestWindowManager& operator=(const TestWindowManager&) = delete;
  ~TestWindowManager();

  // kNotInstalled tells the caller to name the missing peer.
  Outcome Ensure();

 private:
  std::optional<pelmaris::core::Process> started_;
};

}  // namespace pelmaris::ui::testing

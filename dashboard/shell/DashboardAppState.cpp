#include "dashboard/shell/DashboardAppState.h"

#include <utility>

namespace {
std::function<void()>& FillMenuHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

CDashboardAppState& GetDashboardAppState() {
  static CDashboardAppState state;
  return state;
}

void FillApplyStyleMenu() {
  if (FillMenuHook()) FillMenuHook()();
}

void SetFillApplyStyleMenu(std::function<void()> fill) { FillMenuHook() = std::move(fill); }

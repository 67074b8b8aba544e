/*
 * Holds the single state object, created on the first call and returned by reference.
 */
#include "dashboard/shell/DashboardAppState.h"

CDashboardAppState& GetDashboardAppState() {
  static CDashboardAppState state;
  return state;
}

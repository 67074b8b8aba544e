/*
 * Tells which services the program left unfilled, and supplies one shared unfilled instance for
 * documents to start with.
 */
#include "dashboard/engine/DashboardServices.h"

// The number must equal the count of services passed to MissingServices below, now twelve.
static_assert(pelmaris::core::HoldsServices<CDashboardServices>(12), "Missing() lists every service");

std::vector<std::string> CDashboardServices::Missing() const {
  return pelmaris::core::MissingServices(chooseProjectFile, interactiveWaitRunner, interactiveWorkRunner, hasReportRecord, reportRecord,
                                         fillApplyStyleMenu, hasPaletteRecord, paletteRecord, putPaletteRecord, chooseColor,
                                         editMdxQuery, editHtmlTemplate);
}

const CDashboardServices& CDashboardServices::None() {
  static const CDashboardServices none;
  return none;
}

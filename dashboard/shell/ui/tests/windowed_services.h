#pragma once
// The services a windowed start fills, for the documents and dialogs the tests make themselves.
#include "dashboard/engine/DashboardServices.h"
#include "dashboard/shell/ui/WindowedDashboardServices.h"

inline const CDashboardServices& WindowedServices() {
  static const CDashboardServices services = [] {
    CDashboardServices filled;
    FillWindowedDashboardServices(filled);
    return filled;
  }();
  return services;
}

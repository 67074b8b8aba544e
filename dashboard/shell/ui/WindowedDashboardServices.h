#pragma once
// The windowed program's services: the real dialogs, the wx clipboard and the main frame.
#include "dashboard/engine/DashboardServices.h"

void FillWindowedDashboardServices(CDashboardServices& services);

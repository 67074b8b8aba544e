#pragma once
// The browser's services as its windowed start provides them: the "Please wait..." dialog, the
// screen's own resolution and the "Filter" dialog.
#include "browser/document/BrowserServices.h"

void FillWindowedBrowserServices(CBrowserServices& services);

#pragma once
// The browser's services as its windowed start provides them: the "Please wait..." dialog, the
// screen's own resolution, the "Filter" dialog, the toolkit's file dialog for workbooks, and
// the program's one frame, while it is open, kept in step with the document.
#include "browser/document/BrowserServices.h"

void FillWindowedBrowserServices(CBrowserServices& services);

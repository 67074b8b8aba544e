#include "browser/views/ui/ScreenMetrics.h"

#include "browser/document/PelmarisReaderApp.h"
#include "platform/ui/screen_metrics.h"

void InstallScreenMetrics() { CPelmarisReaderApp::ScreenLogPixelsY() = [] { return pelmaris::ui::ScreenPixelsPerInch(); }; }

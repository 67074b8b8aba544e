#include "browser/views/ui/ScreenMetrics.h"

#include <gdk/gdk.h>

#include <cmath>

#include "browser/document/PelmarisReaderApp.h"

namespace {

constexpr int kUsualPixelsPerInch = 96;

}  // namespace

// The desktop's font resolution (its logical pixels per inch), which the toolkit's own text
// follows too; 96 without a screen or a setting.
void InstallScreenMetrics() {
  CPelmarisReaderApp::ScreenLogPixelsY() = [] {
    GdkScreen* screen = gdk_screen_get_default();
    const double resolution = screen ? gdk_screen_get_resolution(screen) : -1;
    return resolution > 0 ? static_cast<int>(std::lround(resolution)) : kUsualPixelsPerInch;
  };
}

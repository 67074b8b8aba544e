#include "platform/ui/screen_metrics.h"

#include <gdk/gdk.h>

#include <cmath>

namespace pelmaris::ui {

namespace {
constexpr int kUsualPixelsPerInch = 96;
}  // namespace

// wx answers 96 on this toolkit whatever the desktop says, so the screen itself is asked.
int ScreenPixelsPerInch() {
  GdkScreen* screen = gdk_screen_get_default();
  const double resolution = screen ? gdk_screen_get_resolution(screen) : -1;
  return resolution > 0 ? static_cast<int>(std::lround(resolution)) : kUsualPixelsPerInch;
}

}  // namespace pelmaris::ui

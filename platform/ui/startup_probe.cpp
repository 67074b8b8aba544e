/*
 * Measures how long a program takes to show its window and load its page, by subtracting the start
 * time the kernel recorded from the boot clock. MarkShown and MarkLoaded may come in either order:
 * FinishIfDone lets only the call that completes the pair print the figure and end the main loop.
 */
#include "platform/ui/startup_probe.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <wx/app.h>

namespace pelmaris::ui {
namespace {

// Field 22 of /proc/self/stat: start time in clock ticks after boot.
double ProcessStartSeconds() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t after_name = text.rfind(')');  // the name may hold blanks
  if (after_name == std::string::npos) return 0;
  std::istringstream fields(text.substr(after_name + 2));
  std::string field;
  // The first word after the name is field 3, so the loop ends with field 22 in hand; 12345 ticks
  // at 100 a second give 123.45 s.
  for (int index = 3; index <= 22 && fields >> field; ++index) {
  }
  return std::strtod(field.c_str(), nullptr) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

bool StartupProbe::Requested() {
  const char* value = std::getenv("PELMARIS_STARTUP_PROBE");
  return value && std::strcmp(value, "1") == 0;
}

double StartupProbe::MillisecondsSinceProcessStart() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double now_seconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  return (now_seconds - ProcessStartSeconds()) * 1000.0;
}

void StartupProbe::MarkShown() {
  shown_ = true;
  FinishIfDone();
}

void StartupProbe::MarkLoaded() {
  loaded_ = true;
  FinishIfDone();
}

void StartupProbe::FinishIfDone() {
  if (done_ || !shown_ || !loaded_ || !Requested()) return;
  done_ = true;
  std::printf("%.0f\n", MillisecondsSinceProcessStart());
  std::fflush(stdout);
  // Queued, so the handler that made the mark returns before the loop ends.
  if (wxTheApp) wxTheApp->CallAfter([] { wxTheApp->ExitMainLoop(); });
}

}  // namespace pelmaris::ui

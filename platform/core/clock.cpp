#include "platform/core/clock.h"

#include <atomic>

#include "platform/core/local_time.h"

namespace pelmaris::core {
namespace {

const SystemClock kSystemClock;
std::atomic<const Clock*> current_clock{&kSystemClock};

}  // namespace

std::chrono::system_clock::time_point SystemClock::Now() const { return std::chrono::system_clock::now(); }

uint32_t SystemClock::TickCount() const {
  auto since_start = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

FixedClock FixedClock::AtLocal(int year, int month, int day, int hour, int minute, int second) {
  return FixedClock(std::chrono::system_clock::from_time_t(TimeFromLocalParts(year, month, day, hour, minute, second)));
}

void FixedClock::Advance(std::chrono::milliseconds by) {
  now_ += by;
  tick_count_ += static_cast<uint32_t>(by.count());
}

const Clock& CurrentClock() { return *current_clock.load(); }

std::time_t CurrentTimeT() { return std::chrono::system_clock::to_time_t(CurrentClock().Now()); }

ScopedClock::ScopedClock(const Clock& clock) : previous_(current_clock.exchange(&clock)) {}

ScopedClock::~ScopedClock() { current_clock.store(previous_); }

}  // namespace pelmaris::core

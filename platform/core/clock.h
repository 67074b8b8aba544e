#pragma once
// The one source of "now" for the whole system. Production reads the system clock; tests install
// a FixedClock so that "today", log names and moveable dates are reproducible.
#include <chrono>
#include <cstdint>
#include <ctime>

namespace pelmaris::core {

class Clock {
 public:
  virtual ~Clock() = default;
  // Wall-clock time (UTC based); callers convert to local time themselves.
  virtual std::chrono::system_clock::time_point Now() const = 0;
  // Milliseconds from an arbitrary start, for durations (GetTickCount-style, wraps at 2^32).
  virtual uint32_t TickCount() const = 0;
};

class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point Now() const override;
  uint32_t TickCount() const override;
};

// A clock that stands still until the test moves it.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(std::chrono::system_clock::time_point now) : now_(now) {}
  // The moment that reads as the given local date and time in the process's time zone.
  static FixedClock AtLocal(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

  std::chrono::system_clock::time_point Now() const override { return now_; }
  uint32_t TickCount() const override { return tick_count_; }

  void Set(std::chrono::system_clock::time_point now) { now_ = now; }
  void Advance(std::chrono::milliseconds by);

 private:
  std::chrono::system_clock::time_point now_;
  uint32_t tick_count_ = 0;
};

// The clock in use: the system clock unless a ScopedClock is alive.
const Clock& CurrentClock();
// Seconds since 1970 by the current clock (what time(nullptr) would give).
std::time_t CurrentTimeT();

// Installs a clock for the lifetime of this object (tests). The clock must outlive it; scopes nest.
class ScopedClock {
 public:
  explicit ScopedClock(const Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  const Clock* previous_;
};

}  // namespace pelmaris::core

#pragma once
// Start-up measurement for benchmarks: with PELMARIS_STARTUP_PROBE=1 a windowed program prints
// the milliseconds from process start until its main window is shown and its first page has
// loaded, then quits.
namespace pelmaris::ui {

class StartupProbe {
 public:
  // Whether the environment asks for the probe.
  static bool Requested();
  // Milliseconds since the kernel started this process (10 ms resolution).
  static double MillisecondsSinceProcessStart();

  void MarkShown();
  void MarkLoaded();

 private:
  void FinishIfDone();

  bool shown_ = false;
  bool loaded_ = false;
  bool done_ = false;
};

}  // namespace pelmaris::ui

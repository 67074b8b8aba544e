#pragma once
// Update-UI handlers ask their question on every idle pass. What the clipboard holds is
// answered by its owner, which may be another program, so that question is asked at most once
// per interval and the last answer stands in between.
#include <chrono>
#include <functional>
#include <optional>

namespace pelmaris::ui {

class ThrottledCheck {
 public:
  static constexpr std::chrono::milliseconds kInterval{500};

  explicit ThrottledCheck(std::function<bool()> question) : question_(std::move(question)) {}

  bool Answer();

 private:
  std::function<bool()> question_;
  std::optional<std::chrono::steady_clock::time_point> asked_at_;
  bool answer_ = false;
};

}  // namespace pelmaris::ui

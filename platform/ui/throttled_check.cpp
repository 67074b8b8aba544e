#include "platform/ui/throttled_check.h"

namespace pelmaris::ui {

bool ThrottledCheck::Answer() {
  const auto now = std::chrono::steady_clock::now();
  if (asked_at_ && now - *asked_at_ < kInterval) return answer_;
  asked_at_ = now;
  answer_ = question_();
  return answer_;
}

}  // namespace pelmaris::ui

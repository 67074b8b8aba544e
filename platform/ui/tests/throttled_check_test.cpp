#include "platform/ui/throttled_check.h"

#include <gtest/gtest.h>

#include <thread>

namespace pelmaris::ui {
namespace {

TEST(ThrottledCheck, AsksAgainOnlyAfterTheInterval) {
  int asked = 0;
  bool holds_text = false;
  ThrottledCheck check([&] {
    ++asked;
    return holds_text;
  });
  EXPECT_FALSE(check.Answer());
  holds_text = true;
  EXPECT_FALSE(check.Answer()) << "the last answer stands within the interval";
  EXPECT_EQ(asked, 1);
  std::this_thread::sleep_for(ThrottledCheck::kInterval);
  EXPECT_TRUE(check.Answer());
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace pelmaris::ui

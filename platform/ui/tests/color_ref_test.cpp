#include <gtest/gtest.h>

#include "platform/ui/color_ref.h"

namespace pelmaris::ui {
namespace {

// Documents keep red in the low byte: a swap would turn every saved red into blue.
TEST(ColorRef, RedIsTheLowByteBothWays) {
  const struct {
    std::uint32_t color_ref;
    unsigned char red, green, blue;
  } cases[] = {
      {0x000000FF, 255, 0, 0},
      {0x0000FF00, 0, 255, 0},
      {0x00FF0000, 0, 0, 255},
      {0x00CCFFFF, 255, 255, 204},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.color_ref);
    EXPECT_EQ(FromColorRef(c.color_ref), wxColour(c.red, c.green, c.blue));
    EXPECT_EQ(ToColorRef(wxColour(c.red, c.green, c.blue)), c.color_ref);
  }
}

}  // namespace
}  // namespace pelmaris::ui

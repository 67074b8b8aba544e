/*
 * Follows two services from unprovided to called: MissingServices names those without a callable,
 * assignment takes one off that list, and calling an empty one throws MissingService.
 */
#include "platform/core/service.h"

#include <gtest/gtest.h>

namespace pelmaris::core {
namespace {

TEST(Service, CallsWhatWasProvidedAndNamesWhatWasNot) {
  Service<int(int)> twice("Twice");
  Service<void()> beep("Beep");
  // Names come back in argument order, not sorted.
  EXPECT_EQ(MissingServices(twice, beep), (std::vector<std::string>{"Twice", "Beep"}));

  twice = [](int value) { return 2 * value; };
  EXPECT_EQ(twice(21), 42);
  EXPECT_EQ(MissingServices(twice, beep), std::vector<std::string>{"Beep"});

  try {
    beep();
    FAIL() << "an unprovided service must not pass silently";
  } catch (const MissingService& error) {
    EXPECT_NE(std::string(error.what()).find("\"Beep\""), std::string::npos);
  }
}

}  // namespace
}  // namespace pelmaris::core

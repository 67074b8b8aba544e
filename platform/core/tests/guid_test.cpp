#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "platform/core/guid.h"

namespace {

using pelmaris::core::FormatGuid;
using pelmaris::core::FormatGuidBare;
using pelmaris::core::Guid;
using pelmaris::core::NewGuid;

TEST(Guid, TextFormsOfAKnownGuid) {
  Guid guid{0x0123ABCD, 0x45EF, 0x0A1B, {0xC2, 0xD3, 0x04, 0x05, 0x06, 0x07, 0x08, 0xF9}};
  EXPECT_EQ(FormatGuid(guid).ToUtf8(), "{0123ABCD-45EF-0A1B-C2D3-0405060708F9}");
  EXPECT_EQ(FormatGuidBare(guid).ToUtf8(), "0123abcd45ef0a1bc2d30405060708f9");
}

TEST(Guid, NewGuidsAreVersion4AndDistinct) {
  const std::regex registry_form("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
  const std::regex bare_form("[0-9a-f]{32}");
  std::set<std::string> seen;
  for (int round = 0; round < 200; ++round) {
    Guid guid = NewGuid();
    std::string text = FormatGuid(guid).ToUtf8();
    ASSERT_TRUE(std::regex_match(text, registry_form)) << text;
    ASSERT_TRUE(std::regex_match(FormatGuidBare(guid).ToUtf8(), bare_form));
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace

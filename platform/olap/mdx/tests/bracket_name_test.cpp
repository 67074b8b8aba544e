/*
 * Checks that BracketName wraps a name in brackets and doubles each closing bracket inside: "]]"
 * becomes four brackets plus the outer pair, while "[" stays single.
 */
#include "platform/olap/mdx/bracket_name.h"

#include <gtest/gtest.h>

namespace pelmaris::olap::mdx {
namespace {

TEST(BracketName, DoublesEveryClosingBracketAndNothingElse) {
  const std::pair<const char16_t*, const char16_t*> rows[] = {
      {u"Sales", u"[Sales]"}, {u"a]b", u"[a]]b]"}, {u"]]", u"[]]]]]"}, {u"[x", u"[[x]"}, {u"", u"[]"},
  };
  for (const auto& [name, bracketed] : rows) {
    EXPECT_EQ(BracketName(name), CString(bracketed)) << CString(name).ToUtf8();
  }
}

}  // namespace
}  // namespace pelmaris::olap::mdx

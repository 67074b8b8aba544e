/*
 * Checks how a text is cut at each exact occurrence of a separator, comparing all pieces of a row
 * at once.
 */
#include "platform/core/split_array.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<CString> Pieces(const CSplitArray& split) { return {split.begin(), split.end()}; }

TEST(SplitArrayTest, PiecesBetweenSeparators) {
  struct Case {
    const char16_t* text;
    const char16_t* separator;
    std::vector<CString> pieces;
  };
  // Each separator found adds one piece, empty ones included: two in a row between x and y give
  // three pieces. An empty separator leaves the text whole.
  const Case cases[] = {
      {u"a\r\nb", u"\r\n", {u"a", u"b"}},
      {u"a\r\n", u"\r\n", {u"a", u""}},
      {u"", u"\r\n", {u""}},
      {u"plain", u"\r\n", {u"plain"}},
      {u"x\r\n\r\ny", u"\r\n", {u"x", u"", u"y"}},
      {u"a\nb\r", u"\r\n", {u"a\nb\r"}},
      {u"a;;b;", u";;", {u"a", u"b;"}},
      {u"aXbxc", u"x", {u"aXb", u"c"}},  // exact, case-sensitive
      {u"a;b", u"", {u"a;b"}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(CString(each.text).ToUtf8() + " / " + CString(each.separator).ToUtf8());
    EXPECT_EQ(Pieces(CSplitArray(each.text, each.separator)), each.pieces);
  }
}

}  // namespace

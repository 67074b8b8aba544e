#include "platform/core/cstring.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/core/exceptions.h"

namespace {

// U+1D11E (musical G clef) as a surrogate pair, between two letters.
const char16_t kClef[] = u"a\U0001D11Eb";

TEST(CStringTest, FindAndReverseFind) {
  struct Row {
    const char16_t* text;
    const char16_t* sub;
    int start;
    int expected;
  };
  const std::vector<Row> rows = {
      {u"", u"a", 0, -1},        {u"", u"", 0, 0},          {u"abcabc", u"bc", 0, 1},
      {u"abcabc", u"bc", 2, 4},  {u"abcabc", u"bc", 5, -1}, {u"abc", u"", 3, 3},
      {u"abc", u"a", -1, -1},    {u"abc", u"a", 4, -1},     {kClef, u"b", 0, 3},
      {kClef, u"\U0001D11E", 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(CString(row.text).ToUtf8() + " / " + CString(row.sub).ToUtf8() + " @" + std::to_string(row.start));
    EXPECT_EQ(CString(row.text).Find(row.sub, row.start), row.expected);
  }

  const CString text(u"a,b,c");
  EXPECT_EQ(text.Find(u','), 1);
  EXPECT_EQ(text.Find(u',', 2), 3);
  EXPECT_EQ(text.Find(u',', 5), -1);  // start == length finds nothing for a character
  EXPECT_EQ(text.ReverseFind(u','), 3);
  EXPECT_EQ(text.ReverseFind(u'x'), -1);
  EXPECT_EQ(CString().ReverseFind(u'x'), -1);
  EXPECT_EQ(text.FindOneOf(u"cb"), 2);
  EXPECT_EQ(text.FindOneOf(u""), -1);
}

TEST(CStringTest, MidLeftRightClamp) {
  struct Row {
    int first;
    int count;
    const char16_t* mid;
  };
  const CString text(u"abcdef");
  const std::vector<Row> rows = {
      {0, 3, u"abc"}, {4, 10, u"ef"}, {-2, 3, u"abc"}, {6, 1, u""}, {9, 1, u""},
      {2, -1, u""},   {2, 0, u""},    {0, 2147483647, u"abcdef"}, {5, 2147483647, u"f"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.first) + "," + std::to_string(row.count));
    EXPECT_EQ(text.Mid(row.first, row.count), CString(row.mid));
  }
  EXPECT_EQ(text.Mid(2), CString(u"cdef"));
  EXPECT_EQ(text.Mid(-1), text);
  EXPECT_EQ(text.Mid(7), CString());
  EXPECT_EQ(text.Left(2), CString(u"ab"));
  EXPECT_EQ(text.Left(-1), CString());
  EXPECT_EQ(text.Left(99), text);
  EXPECT_EQ(text.Right(2), CString(u"ef"));
  EXPECT_EQ(text.Right(-3), CString());
  EXPECT_EQ(text.Right(99), text);
  EXPECT_EQ(CString().Mid(0, 5), CString());
}

TEST(CStringTest, ReplaceRemoveCountChanges) {
  struct Row {
    const char16_t* text;
    const char16_t* from;
    const char16_t* to;
    int count;
    const char16_t* result;
  };
  const std::vector<Row> rows = {
      {u"", u"a", u"b", 0, u""},          {u"aaa", u"aa", u"b", 1, u"ba"},  // non-overlapping
      {u"abab", u"ab", u"", 2, u""},      {u"abc", u"", u"x", 0, u"abc"},    // empty pattern
      {u"x.y.z", u".", u"::", 2, u"x::y::z"}, {u"abc", u"abc", u"abcabc", 1, u"abcabc"},
      {kClef, u"\U0001D11E", u"-", 1, u"a-b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(CString(row.text).ToUtf8());
    CString text(row.text);
    EXPECT_EQ(text.Replace(row.from, row.to), row.count);
    EXPECT_EQ(text, CString(row.result));
  }
  CString chars(u"a-b-c");
  EXPECT_EQ(chars.Replace(u'-', u'+'), 2);
  EXPECT_EQ(chars, CString(u"a+b+c"));
  EXPECT_EQ(chars.Replace(u'+', u'+'), 0);
  EXPECT_EQ(chars.Remove(u'+'), 2);
  EXPECT_EQ(chars, CString(u"abc"));
}

TEST(CStringTest, InsertDeleteClamp) {
  CString text(u"ace");
  EXPECT_EQ(text.Insert(1, u'b'), 4);
  EXPECT_EQ(text.Insert(99, u"f"), 5);
  EXPECT_EQ(text.Insert(-5, u"_"), 6);
  EXPECT_EQ(text, CString(u"_abcef"));
  EXPECT_EQ(text.Delete(0), 5);
  EXPECT_EQ(text.Delete(3, 99), 3);
  EXPECT_EQ(text.Delete(9, 1), 3);
  EXPECT_EQ(text.Delete(1, -1), 3);
  EXPECT_EQ(text, CString(u"abc"));
}

TEST(CStringTest, Trim) {
  struct Row {
    const char16_t* text;
    const char16_t* both;
    const char16_t* left;
    const char16_t* right;
  };
  const std::vector<Row> rows = {
      {u"", u"", u"", u""},
      {u" \t\r\n ", u"", u"", u""},
      {u"  a b  ", u"a b", u"a b  ", u"  a b"},
      {u"\u00A0x", u"\u00A0x", u"\u00A0x", u"\u00A0x"},  // no-break space is not trimmed
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(CString(row.text).ToUtf8());
    EXPECT_EQ(CString(row.text).Trim(), CString(row.both));
    EXPECT_EQ(CString(row.text).TrimLeft(), CString(row.left));
    EXPECT_EQ(CString(row.text).TrimRight(), CString(row.right));
  }
  EXPECT_EQ(CString(u"xxaxx").Trim(u'x'), CString(u"a"));
  EXPECT_EQ(CString(u"[(a)]").Trim(u"[]()"), CString(u"a"));
  EXPECT_EQ(CString(u"[[").TrimRight(u"["), CString());
  EXPECT_EQ(CString(u"ab").TrimLeft(u""), CString(u"ab"));
}

TEST(CStringTest, CompareAndCase) {
  struct Row {
    const char16_t* left;
    const char16_t* right;
    int exact;
    int no_case;
  };
  const std::vector<Row> rows = {
      {u"", u"", 0, 0},         {u"", u"a", -1, -1},     {u"abc", u"ABC", 1, 0},
      {u"ab", u"abc", -1, -1},  {u"_", u"a", -1, -1},    // "_" sorts before letters folded to lower
      {u"Straße", u"STRASSE", 1, 1}, {u"Éclair", u"éCLAIR", -1, 0}, {u"Ωmega", u"ωMEGA", -1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(CString(row.left).ToUtf8() + " vs " + CString(row.right).ToUtf8());
    EXPECT_EQ(CString(row.left).Compare(row.right), row.exact);
    EXPECT_EQ(CString(row.left).CompareNoCase(row.right), row.no_case);
  }
  EXPECT_EQ(CString(u"aé\U0001D11E").MakeUpper(), CString(u"AÉ\U0001D11E"));
  EXPECT_EQ(CString(u"ÀB").MakeLower(), CString(u"àb"));
  EXPECT_EQ(CString(kClef).MakeReverse(), CString(u"b\U0001D11Ea"));  // pair kept in order
}

TEST(CStringTest, Tokenize) {
  struct Row {
    const char16_t* text;
    const char16_t* delimiters;
    std::vector<const char16_t*> tokens;
  };
  const std::vector<Row> rows = {
      {u"", u",", {}},
      {u",,,", u",", {}},
      {u"a,b", u",", {u"a", u"b"}},
      {u",,a,,b,,", u",", {u"a", u"b"}},
      {u"a; b", u"; ", {u"a", u"b"}},
      {u"one", u"", {u"one"}},  // no delimiters: the rest is one token, then the end
      {kClef, u"\U0001D11E", {u"a", u"b"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(CString(row.text).ToUtf8());
    const CString text(row.text);
    std::vector<CString> tokens;
    int start = 0;
    for (CString token = text.Tokenize(row.delimiters, start); start != -1; token = text.Tokenize(row.delimiters, start)) {
      tokens.push_back(token);
      ASSERT_LT(tokens.size(), 10u);
    }
    ASSERT_EQ(tokens.size(), row.tokens.size());
    for (std::size_t idx = 0; idx < tokens.size(); ++idx) EXPECT_EQ(tokens[idx], CString(row.tokens[idx]));
  }
  int start = 99;
  EXPECT_TRUE(CString(u"abc").Tokenize(u",", start).IsEmpty());
  EXPECT_EQ(start, -1);
}

TEST(CStringTest, SpansAndIndexChecks) {
  const CString text(u"123abc");
  EXPECT_EQ(text.SpanIncluding(u"0123456789"), CString(u"123"));
  EXPECT_EQ(text.SpanExcluding(u"c"), CString(u"123ab"));
  EXPECT_EQ(text.GetAt(6), u'\0');  // the terminator is readable
  EXPECT_THROW(text.GetAt(7), CInvalidArgException);
  EXPECT_THROW(text.GetAt(-1), CInvalidArgException);
  CString copy = text;
  EXPECT_THROW(copy.SetAt(6, u'x'), CInvalidArgException);
  copy.SetAt(0, u'x');
  EXPECT_EQ(copy, CString(u"x23abc"));
}

TEST(CStringTest, NarrowAndWideConversions) {
  EXPECT_EQ(CString("caf\xC3\xA9"), CString(u"café"));
  EXPECT_EQ(CString("caf\xE9"), CString(u"café"));  // not UTF-8: Windows-1252
  EXPECT_EQ(CString(L"\U0001D11E").GetLength(), 2);
  EXPECT_EQ(CString(kClef).ToWide(), std::wstring(L"a\U0001D11Eb"));
  EXPECT_EQ(CString(kClef).ToUtf8(), "a\xF0\x9D\x84\x9E" "b");
  EXPECT_EQ(CString(static_cast<const char16_t*>(nullptr)), CString());
  EXPECT_EQ(CString(u'-', 3), CString(u"---"));
  EXPECT_EQ(u"<" + CString(u"a") + u'>', CString(u"<a>"));
}

TEST(CStringTest, NumberReaders) {
  struct Row {
    const char16_t* text;
    int as_int;
    double as_double;
  };
  const std::vector<Row> rows = {
      {u"", 0, 0.0},          {u"  42abc", 42, 42.0},     {u"-17.9", -17, -17.9},
      {u"+3e2", 3, 300.0},    {u"x1", 0, 0.0},            {u"\t 0.5", 0, 0.5},
      {u"99999999999", 2147483647, 99999999999.0},        {u"-99999999999", -2147483647 - 1, -99999999999.0},
      {u"1,5", 1, 1.0},       {u"7\u00A0", 7, 7.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(CString(row.text).ToUtf8());
    EXPECT_EQ(_wtoi(row.text), row.as_int);
    EXPECT_DOUBLE_EQ(_wtof(row.text), row.as_double);
  }
  EXPECT_EQ(_wtoi64(u"-9223372036854775809"), std::numeric_limits<long long>::min());
  EXPECT_EQ(_wtoi64(u"9223372036854775807"), std::numeric_limits<long long>::max());
  EXPECT_EQ(_wtoi(static_cast<const char16_t*>(nullptr)), 0);
}

}  // namespace

// Delimiter detection and the encoding guess of the wizard's first page, on real files.
#include "designer/textfiles/DelimiterStats.h"
#include "designer/textfiles/tests/textfiles_test_support.h"

namespace {

using namespace std::string_literals;

// The last line gets its end too, and no lines at all give an empty file.
std::string Joined(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const auto& line : lines) text += line + end;
  return text;
}

TEST(DelimiterDetection, GuessesFromEveryLineWithAnyLineEnd) {
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    char16_t expected;
  };
  // Counts are per line. Commas win the second row with 3 on both lines against 2 tabs; the last
  // row has 2 of each, and the tab is taken. A delimiter whose count varies, or that occurs just
  // once per line, loses to the semicolon default.
  const Row rows[] = {
      {"three semicolons, blanks vary", {"a;b c;d;e", "x y z;1;2;3", "p;q;r;s t u"}, u';'},
      {"four commas beat two tabs", {"a,b,c\td,e\tf", "1,2,3\t4,5\t6"}, u','},
      {"one tab is two columns only", {"a\tb", "1\t2"}, u';'},
      {"counts 3,3,3,4 vary", {"a,b,c,d", "1,2,3,4", "5,6,7,8", "9,0,1,2,3"}, u';'},
      {"header counted too", {"a,b", "1,2,3", "4,5,6"}, u';'},
      {"empty file", {}, u';'},
      {"blank lines are not counted", {"a|b|c", "", "1|2|3", "", "4|5|6"}, u'|'},
      {"ties go to the candidate order", {"a,b\tc,d\te", "1,2\t3,4\t5"}, u'\t'},
  };
  TempFolder folder;
  for (const Row& row : rows) {
    for (const std::string end : {"\n", "\r\n", "\r"}) {
      SCOPED_TRACE(std::string(row.name) + (end == "\n" ? " LF" : end == "\r" ? " CR" : " CRLF"));
      const CString path = folder.File("data.csv");
      WriteBytes(path, Joined(row.lines, end));
      NewSheet wizard({path});
      EXPECT_EQ(wizard.sheet.m_chDelimiter, row.expected);
      // Blank lines are left out of the counting but still shown as rows, and the final line end
      // adds no extra row.
      EXPECT_EQ(wizard.sheet.m_pageFirst.m_rows.size(), row.lines.size());
    }
  }
}

// The counts are 2, 2, 2 and 3, total 9, and 9 / 4 is cut to 2. The deviations from 2 are 0, 0, 0
// and 1, so the squares sum to 1; the exact mean 2.25 would give 0.75.
TEST(DelimiterDetection, ComputeUsesTheTruncatedMean) {
  CDelimiterStats stats(',');
  for (const char16_t* line : {u"a,b,c", u"a,b,c", u"a,b,c", u"a,b,c,d"}) stats.AddLine(line);
  stats.Compute();
  EXPECT_EQ(stats.m_nTotal, 9);
  EXPECT_EQ(stats.m_dMean, 2.0);
  EXPECT_EQ(stats.m_dSumSquares, 1.0);
  EXPECT_GT(stats.m_dStdDev, 0.0);
  CDelimiterStats none(',');
  none.Compute();
  // With no lines added the mean must be 0, not the result of a division by zero.
  EXPECT_EQ(none.m_dMean, 0.0);
}

TEST(EncodingGuess, ReadsTheMarkOfTheFirstFile) {
  struct Row {
    std::string bytes;
    const char16_t* encoding;
  };
  // The s suffix keeps the zero bytes, which would otherwise end the string. Literals are split
  // after a mark because a following "a" would be read as part of the hex escape. A mark with no
  // text after it counts as ANSI.
  const Row rows[] = {{"\xFF\xFE" "a\0;\0"s, u"Unicode"},
                      {"\xFE\xFF\0a\0;"s, u"Unicode big endian"},
                      {"\xEF\xBB\xBF" "a;b", u"UTF-8"},
                      {"\xFF\xFE", u"ANSI"},
                      {"", u"ANSI"},
                      {"a;b", u"ANSI"},
                      // Without a mark: UTF-8 text beyond ASCII, also where the sample read cuts a
                      // character; bytes that are not UTF-8 stay ANSI.
                      {"Stadt;Umsatz\nM\xC3\xBCnchen;1,5\n", u"UTF-8"},
                      {"M\xC3\xBCnchen;" + std::string(64 * 1024 - 11, 'a') + "\xC3\xBC", u"UTF-8"},
                      {"Stadt\nM\xFCnchen\n", u"ANSI"},
                      {"Stadt\nM\xC3\xBCnchen \xC3\x28\n", u"ANSI"}};
  TempFolder folder;
  for (const Row& row : rows) {
    // Cut to 40 bytes, since one row is about 64 KB long.
    SCOPED_TRACE(row.bytes.substr(0, 40));
    const CString path = folder.File("file.txt");
    WriteBytes(path, row.bytes);
    NewSheet wizard({path});
    EXPECT_EQ(wizard.sheet.m_pageFirst.m_strEncodingText, row.encoding);
    EXPECT_EQ(wizard.sheet.m_strEncoding, row.encoding);
    if (row.bytes.starts_with("Stadt;")) {
      // Shows that the guess is also used for decoding: the two bytes C3 BC arrive as one ü.
      EXPECT_EQ(wizard.sheet.m_pageFirst.m_rows[1], u"München;1,5");
    }
  }
}

}  // namespace

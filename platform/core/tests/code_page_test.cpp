// ANSI text is the desktop's Windows code page: a Czech file is Windows-1250, a Russian one
// Windows-1251, a Japanese one Shift-JIS (932). Byte sequences below are what python's codecs
// write for each text.
#include "platform/core/code_page.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/locale.h"
#include "platform/core/process.h"
#include "platform/core/text_codec.h"
#include "platform/core/tests/missing_peer.h"

namespace {

using namespace pelmaris::core;

TEST(CodePageTest, TheDesktopsLanguageNamesItsCodePage) {
  struct Row {
    const char* locale;
    int code_page;
  };
  const Row rows[] = {
      {"cs_CZ.UTF-8", 1250}, {"pl_PL", 1250}, {"hu_HU.UTF-8", 1250}, {"ru_RU.UTF-8", 1251}, {"uk_UA", 1251},
      {"sr_RS@latin", 1251}, {"el_GR", 1253}, {"tr_TR.UTF-8", 1254}, {"he_IL", 1255}, {"fa_IR", 1256},
      {"lt_LT", 1257}, {"vi_VN", 1258}, {"th_TH.UTF-8", 874}, {"ja_JP.UTF-8", 932}, {"zh_CN.UTF-8", 936},
      {"zh_SG", 936}, {"ko_KR.UTF-8", 949}, {"zh_TW.UTF-8", 950}, {"zh_HK", 950}, {"zh", 1252},
      {"csb_PL", 1252}, {"de_DE.UTF-8", 1252}, {"en_US", 1252}, {"C", 1252}, {"C.UTF-8", 1252},
      {"POSIX", 1252}, {"", 1252},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.locale);
    EXPECT_EQ(AnsiCodePageOf(row.locale), row.code_page);
  }
}

TEST(CodePageTest, EachCodePageReadsAndWritesItsLetters) {
  struct Row {
    int code_page;
    std::string bytes;
    std::u16string text;
  };
  const Row rows[] = {
      {1250, "Plze\xF2, \xA3\xF3" "d\x9F", u"Plzeň, Łódź"},
      {1251, "\xCC\xEE\xF1\xEA\xE2\xE0", u"Москва"},
      {1253, "\xC1\xE8\xDE\xED\xE1", u"Αθήνα"},
      {1254, "\xDDstanbul", u"İstanbul"},
      {1255, "\xFA\xEC \xE0\xE1\xE9\xE1", u"תל אביב"},
      {1256, "\xD8\xE5\xD1\xC7\xE4", u"طهران"},
      {1257, "R\xEEga", u"Rīga"},
      {1258, "H\xE0 \xD0\xF4ng", u"Hà Đông"},
      {874, "\xA1\xC3\xD8\xA7\xE0\xB7\xBE", u"กรุงเทพ"},
      {932, "\x93\x8C\x8B\x9E", u"東京"},
      {936, "\xB1\xB1\xBE\xA9", u"北京"},
      {949, "\xBC\xAD\xBF\xEF", u"서울"},
      {950, "\xA5x\xA5_", u"台北"},
      {1252, "caf\xE9 \x80", u"café €"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code_page);
    EXPECT_EQ(CodePageToUtf16(row.bytes, row.code_page), row.text);
    EXPECT_EQ(Utf16ToCodePage(row.text, row.code_page), row.bytes);
  }
  // What a page lacks: an unassigned byte keeps its value both ways, a character without bytes
  // becomes the replacement, a two-byte character cut off or without meaning U+FFFD.
  EXPECT_EQ(CodePageToUtf16("\x81", 1250), u"\u0081");
  EXPECT_EQ(Utf16ToCodePage(u"\u0081", 1250), "\x81");
  EXPECT_EQ(Utf16ToCodePage(u"Ω€\U0001F600", 1250, '_'), "_\x80_");
  EXPECT_EQ(Utf16ToCodePage(u"é東", 932), "?\x93\x8C");
  EXPECT_EQ(CodePageToUtf16("a\x93", 932), u"a\uFFFD");
}

// A lead byte and a byte that can end its pair are one character even where the pair means
// nothing: one U+FFFD, and the character after it stays. A lead byte before any other byte is a
// U+FFFD of its own, and that byte is read as itself.
TEST(CodePageTest, APairWithoutMeaningIsOneReplacement) {
  struct Row {
    int code_page;
    std::string bad_pair;
    std::string good_pair;
    std::u16string good;
  };
  const Row rows[] = {
      {932, "\x85\x81", "\x93\x8C", u"東"},
      {936, "\xFE\xFE", "\xB1\xB1", u"北"},
      {949, "\xC9\xA1", "\xBC\xAD", u"서"},
      {949, "\xA2\xE8", "\xBC\xAD", u"서"},  // reported by the converter only after both bytes
      {950, "\xA3\xFE", "\xA5x", u"台"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code_page);
    EXPECT_EQ(CodePageToUtf16("X" + row.bad_pair + "ABC", row.code_page), u"X\uFFFDABC");
    EXPECT_EQ(CodePageToUtf16(row.bad_pair + row.good_pair + row.bad_pair, row.code_page), u"\uFFFD" + row.good + u"\uFFFD");
    EXPECT_EQ(CodePageToUtf16("X" + row.bad_pair.substr(0, 1) + "\r\nA", row.code_page), u"X\uFFFD\r\nA");
    // A chunked reader keeps back only a lead byte that may still begin a pair.
    EXPECT_EQ(IncompleteCodePageTail("X" + row.bad_pair, row.code_page), 0u);
    EXPECT_EQ(IncompleteCodePageTail("X" + row.bad_pair + row.bad_pair.substr(0, 1), row.code_page), 1u);
    EXPECT_EQ(IncompleteCodePageTail(row.bad_pair.substr(0, 1) + "\n", row.code_page), 0u);
    EXPECT_EQ(IncompleteCodePageTail(row.bad_pair.substr(0, 1) + "\n" + row.good_pair.substr(0, 1), row.code_page), 1u);
  }
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char byte : bytes) {
    hex.push_back(kDigits[static_cast<unsigned char>(byte) >> 4]);
    hex.push_back(kDigits[static_cast<unsigned char>(byte) & 15]);
  }
  return hex;
}

std::string Hex(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) bytes += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
  return Hex(bytes);
}

// Per line of hex bytes, python's strict cp932 reading as UTF-16 units in hex and the bytes
// python writes for that text, or "-" where python refuses the bytes.
std::vector<std::string> PythonCp932(const std::filesystem::path& folder, const std::vector<std::string>& samples) {
  {
    std::ofstream list(folder / "samples.txt");
    for (const std::string& sample : samples) list << Hex(sample) << "\n";
  }
  std::ofstream(folder / "cp932.py") << "import sys\n"
                                        "for line in open(sys.argv[1]):\n"
                                        "    try:\n"
                                        "        text = bytes.fromhex(line.strip()).decode('cp932')\n"
                                        "    except UnicodeDecodeError:\n"
                                        "        print('-')\n"
                                        "        continue\n"
                                        "    units = text.encode('utf-16-be').hex()\n"
                                        "    print(units, text.encode('cp932').hex())\n";
  ProcessOptions options;
  options.argv = {u"/usr/bin/python3", CString((folder / "cp932.py").string()), CString((folder / "samples.txt").string())};
  options.stdout_file = CString((folder / "cp932.out").string());
  Process python;
  if (!python.Start(options)) return {};
  if (!python.Wait(std::chrono::seconds(60))) {
    python.Terminate();
    return {};
  }
  if (python.GetExitCode() != 0) return {};
  std::vector<std::string> answers;
  std::ifstream out(folder / "cp932.out");
  for (std::string line; std::getline(out, line);) answers.push_back(line);
  return answers;
}

// Every single byte and a generated sample of byte pairs read as python reads code page 932 (the
// Windows table), and each single byte's character written back as python writes it; what
// python refuses is U+FFFD here.
TEST(CodePageTest, CodePage932ReadsAsPythonsTable) {
  if (!std::filesystem::exists("/usr/bin/python3")) PELMARIS_MISSING_PEER("/usr/bin/python3");
  char pattern[] = "/tmp/code_page_932_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  std::vector<std::string> samples;
  for (int byte = 0; byte < 256; ++byte) samples.emplace_back(1, static_cast<char>(byte));
  std::mt19937 generator(932);
  std::uniform_int_distribution<int> lead(0x81, 0xFC);
  std::uniform_int_distribution<int> any(0, 255);
  for (int count = 0; count < 4000; ++count) samples.push_back({static_cast<char>(lead(generator)), static_cast<char>(any(generator))});
  const std::vector<std::string> answers = PythonCp932(folder, samples);
  std::filesystem::remove_all(folder);
  ASSERT_EQ(answers.size(), samples.size());
  for (std::size_t idx = 0; idx < samples.size(); ++idx) {
    SCOPED_TRACE(Hex(samples[idx]));
    const std::u16string text = CodePageToUtf16(samples[idx], 932);
    if (answers[idx] == "-") {
      EXPECT_NE(text.find(u'\uFFFD'), std::u16string::npos);
      continue;
    }
    std::istringstream answer(answers[idx]);
    std::string units, written;
    answer >> units >> written;
    EXPECT_EQ(Hex(text), units);
    // Pairs are left out: for the kanji the table holds twice python writes the NEC row, the C
    // library the IBM one.
    if (samples[idx].size() == 1) {
      EXPECT_EQ(Hex(Utf16ToCodePage(text, 932)), written);
    }
  }
}

TEST(CodePageTest, ChunkedReadersKeepALeadByteForTheNextChunk) {
  EXPECT_EQ(IncompleteCodePageTail("a\x93", 932), 1u);
  EXPECT_EQ(IncompleteCodePageTail("\x93\x8C", 932), 0u);
  EXPECT_EQ(IncompleteCodePageTail("\x93\x8C\x8B", 932), 1u);
  EXPECT_EQ(IncompleteCodePageTail("\x93\x8C" "a", 932), 0u);
  EXPECT_EQ(IncompleteCodePageTail("\xB1", 936), 1u);
  EXPECT_EQ(IncompleteCodePageTail("Plze\xF2", 1250), 0u);
}

// 8-bit files without a mark: UTF-8 when they are, else the desktop's ANSI.
TEST(CodePageTest, AnsiFollowsTheDesktop) {
  Locale czech = Locale::Posix();
  czech.ansi_code_page = AnsiCodePageOf("cs_CZ.UTF-8");
  {
    ScopedLocale scoped(czech);
    EXPECT_EQ(DecodeText("Plze\xF2"), u"Plzeň");
    EXPECT_EQ(DecodeText("Plze\xC5\x88"), u"Plzeň");
    EXPECT_EQ(EncodeText(u"Plzeň", TextEncoding::Ansi), "Plze\xF2");
    EXPECT_EQ(EncodeText(u"café", TextEncoding::Windows1252), "caf\xE9");
  }
  ScopedLocale scoped(Locale::Posix());
  EXPECT_EQ(DecodeText("Plze\xF2"), u"Plzeò");
}

}  // namespace

/*
 * Checks the shared helpers against real files in a temporary home: decoding text files,
 * collecting file names from markup, locating a file by way of known ones, and making ids and the
 * styles folder. The decoding and collecting tests run tables of cases, and SCOPED_TRACE names the
 * failing row. Two tests also change settings that the helpers read on their own, the locale and
 * the profile, so there the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/engine/tests/engine_test_support.h"
#include "platform/core/locale.h"
#include "platform/core/profile.h"

// Without a charset a file reads as a script does: its mark, else UTF-8 when valid, else ANSI.
TEST(SharedHelpers, ReadTextFileHonoursByteOrderMarks) {
  TempHome home;
  struct Case {
    const char* name;
    std::string bytes;
    const char16_t* charset;
    const char16_t* text;
  };
  // The literals are split or escaped with care: "e" stands apart from \x9F, and d is written as
  // \x64, because a hex escape swallows every hex digit after it. The UTF-16 row passes its
  // length, 2 mark bytes plus 4, since its zero bytes would otherwise end the string. With x-ansi
  // named, the three mark bytes come back as characters, and the lone \xE9 is no valid UTF-8, so
  // it is read as ANSI.
  const Case cases[] = {
      {"utf-8 with mark", "\xEF\xBB\xBFGr\xC3\xB6\xC3\x9F" "e", u"", u"Größe"},
      {"utf-8 read as 8-bit", "\xEF\xBB\xBFok", u"x-ansi", u"\u00EF\u00BB\u00BFok"},
      {"utf-16 with mark", std::string("\xFF\xFE" "A\0B\0", 6), u"", u"AB"},
      {"only a mark", "\xFF\xFE", u"", u""},
      {"utf-8 without a mark", "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 <img src=\"\xC5\x81\xC3\xB3\x64\xC5\xBA.png\">", u"",
       u"Zażółć <img src=\"Łódź.png\">"},
      {"plain 8-bit", "caf\xE9", u"", u"café"},
      {"empty", "", u"", u""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    WriteBytes(home.File("text.txt"), test.bytes);
    EXPECT_EQ(ReadTextFile(home.File("text.txt"), test.charset), CString(test.text));
  }
  // A file that does not exist reads as empty text, just like an empty one.
  EXPECT_EQ(ReadTextFile(home.File("missing.txt"), u""), CString());
}

// On a Polish desktop a template saved by a Linux editor (UTF-8, no mark) and one saved as
// ANSI (Windows-1250) both read as the text written.
TEST(SharedHelpers, ReadTextFileOnAPolishDesktop) {
  TempHome home;
  pelmaris::core::Locale polish = pelmaris::core::Locale::Posix();
  polish.ansi_code_page = 1250;
  pelmaris::core::ScopedLocale desktop(polish);
  // In the ANSI bytes \xBF follows a plain letter, which UTF-8 forbids, so the code page decides:
  // in Windows-1250 it is ż, in Windows-1252 it would be ¿.
  const std::pair<const char*, std::string> files[] = {
      {"utf-8", "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84"},
      {"ansi", "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1"},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    WriteBytes(home.File("page.htm"), bytes);
    EXPECT_EQ(ReadTextFile(home.File("page.htm"), u""), CString(u"Zażółć gęślą jaźń"));
  }
}

TEST(SharedHelpers, CollectFileReferencesFindsDelimitedNames) {
  TempHome home;
  struct Case {
    const char16_t* text;
    std::vector<const char16_t*> found;
  };
  // Web addresses and drive paths are left out, as are a bare ".png" without a name and "app.jsx",
  // whose ending merely starts like a known one. Names that differ only in case count as one, and
  // the first spelling is kept.
  const Case cases[] = {
      {u"<img src=\"images/logo.png\">", {u"images/logo.png"}},
      {u"body { background: url(bg.gif) }", {u"bg.gif"}},
      {u"<img src=\"http://example.com/a.png\"><img src='C:\\x\\b.gif'>", {}},
      {u"<a href=x.css>", {u"x.css"}},
      {u"width=.png > and .css ", {}},
      {u"<img src=\"A.PNG\"><img src=\"a.png\">", {u"A.PNG"}},
      {u"<script src=\"app.jsx\"></script>", {}},
      {u"no references here", {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(CString(test.text).ToUtf8());
    CStringArray found;
    CollectFileReferences(test.text, found);
    // Fatal on a mismatch, because the loop below indexes both lists by the same number.
    ASSERT_EQ(found.GetSize(), static_cast<int>(test.found.size()));
    for (int index = 0; index < found.GetSize(); ++index) EXPECT_EQ(found[index], CString(test.found[index]));
  }
  // An empty item of the list makes the bare point an extension.
  pelmaris::core::SetProfileName(u"Pelmaris Dashboard");
  // This list has no png, which the table above relies on, so it is written only after the table
  // has run.
  pelmaris::core::WriteProfileString(u"Options", u"DependenciesExt", u"gif,,css");
  CStringArray found;
  CollectFileReferences(u"<img src=\"odd.\">", found);
  ASSERT_EQ(found.GetSize(), 1);
  EXPECT_EQ(found[0], CString(u"odd."));
}

TEST(SharedHelpers, FindKnownFilePrefersTheSameNameThenAKnownFolder) {
  TempHome home;
  std::filesystem::create_directories(home.Path() / "one");
  std::filesystem::create_directories(home.Path() / "two");
  WriteBytes(home.File("two/logo.png"), "x");
  CStringArray known;
  // The file exists on disk, but with no known files there is no folder to look in.
  EXPECT_EQ(FindKnownFile(u"logo.png", known), CString());
  known.Add(home.File("one/page.htm"));
  known.Add(home.File("two/page.htm"));
  // Folder "one" is tried without success, since it holds no logo.png, and "two" supplies the
  // file.
  EXPECT_EQ(FindKnownFile(u"logo.png", known), home.File("two/logo.png"));
  // This path is never created on disk. It still wins over the real two/logo.png, so a known file
  // of the same name, in whatever case, is taken before the folders are searched.
  known.Add(home.File("one/LOGO.png"));
  EXPECT_EQ(FindKnownFile(u"logo.png", known), home.File("one/LOGO.png"));
  EXPECT_EQ(FindKnownFile(u"none.png", known), CString());
}

TEST(SharedHelpers, GuidsVersionsAndTheStylesFolder) {
  TempHome home;
  const CString guid = CreateGuidString();
  ASSERT_EQ(guid.GetLength(), 32);
  // SpanIncluding returns the leading run of the listed characters, so equality means 32
  // lower-case hex digits without hyphens or braces.
  EXPECT_EQ(guid.SpanIncluding(u"0123456789abcdef"), guid);
  EXPECT_NE(CreateGuidString(), guid);
  EXPECT_EQ(GetProductVersion(), CString(u"1.0.0.0"));
  const CString styles = GetStylesFolder();
  EXPECT_EQ(styles, home.File("data/Pelmaris/Dashboard/Styles"));
  struct stat info {};
  // GetStylesFolder has to create the folder itself, open to its owner alone. The mask below
  // strips the file type bits from the mode.
  ASSERT_EQ(::stat(styles.ToUtf8().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

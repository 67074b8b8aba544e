// The folder listings an FTP server gives, read back into names, kinds and sizes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dashboard/engine/FtpSite.h"
#include "dashboard/engine/tests/engine_test_support.h"

namespace ftp_site {
namespace {

namespace fs = std::filesystem;

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, read);
  ::pclose(pipe);
  return out;
}

// Names from blanks (leading and trailing ones too), dots, digits, words a date is made of,
// an arrow and letters beyond ASCII.
std::string GeneratedName(std::mt19937& random) {
  static const std::vector<std::string> kPieces = {" ", ".", "a", "Z", "7", "12:14", "Dec", "18", "2025", "->", "Łódź", "é", "-", "<DIR>", ";"};
  std::string name;
  const int count = 1 + static_cast<int>(random() % 6);
  for (int i = 0; i < count; ++i) name += kPieces[random() % kPieces.size()];
  return name == "." || name == ".." ? name + "x" : name;
}

// GNU ls writes the listing most Unix servers give: every generated file, folder and link in it
// is read back with its kind and, for a file, its size, as the folder itself holds them.
TEST(FtpSite, ReadsAUnixListingAsTheFolderHoldsIt) {
  std::mt19937 random(20261218);
  TempHome home;
  const fs::path folder = home.Path() / "site";
  for (int round = 0; round < 20; ++round) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (int i = 0; i < 12; ++i) {
      const fs::path path = folder / GeneratedName(random);
      if (fs::exists(fs::symlink_status(path))) continue;
      switch (random() % 4) {
        case 0: fs::create_directory(path); break;
        case 1: fs::create_symlink("elsewhere", path); break;
        default: WriteBytes(CString(path.string()), std::string(random() % 5000, 'x'));
      }
    }
    const std::string listing = Output("LC_ALL=C ls -la --quoting-style=literal '" + folder.string() + "'");
    const FtpSite site = FtpSite::FromList(listing);
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      SCOPED_TRACE(listing + "\n[" + name + "]");
      const auto found = site.Find(CString(name));
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(found->name.ToUtf8(), name);
      const auto kind = entry.is_symlink() ? FtpSite::Kind::other : entry.is_directory() ? FtpSite::Kind::folder : FtpSite::Kind::file;
      EXPECT_EQ(found->kind, kind);
      if (kind == FtpSite::Kind::file) {
        EXPECT_EQ(found->size, static_cast<long long>(fs::file_size(entry.path())));
      }
    }
    EXPECT_FALSE(site.Find(u"..").has_value());
  }
}

// Typed listings, Windows listings and the names a server that ignores case finds.
TEST(FtpSite, ReadsTypedAndWindowsListingsAndFindsNamesAsTheServerDoes) {
  const FtpSite mlsd = FtpSite::FromMlsd(
      "Type=cdir;Modify=20261218; /site\r\n"
      "type=pdir; ..\r\n"
      "modify=20261218;perm=r;size=11;type=file;unique=1; Chart A.png\r\n"
      "Size=4096;Type=Dir; page.htm\r\n"
      "type=OS.unix=slink:/x;size=3; link\r\n"
      "type=file; no size\r\n"
      "size=5;type=file;  leading blank\r\n");
  const FtpSite windows = FtpSite::FromList(
      "12-18-26  12:14PM       <DIR>          folder name\r\n"
      "12-18-2026  09:01AM                 1234 Wykres Łódź 1.png\r\n"
      "Total of 2 entries that no form matches: page.htm\r\n");
  const struct {
    const FtpSite& site;
    const char16_t* name;
    bool found;
    FtpSite::Kind kind;
    long long size;
    const char16_t* spelt;
  } cases[] = {
      {mlsd, u"Chart A.png", true, FtpSite::Kind::file, 11, u"Chart A.png"},
      {mlsd, u"chart a.png", true, FtpSite::Kind::file, 11, u"Chart A.png"},
      {mlsd, u"PAGE.HTM", true, FtpSite::Kind::folder, -1, u"page.htm"},
      {mlsd, u"link", true, FtpSite::Kind::other, -1, u"link"},
      {mlsd, u"no size", true, FtpSite::Kind::file, -1, u"no size"},
      {mlsd, u" leading blank", true, FtpSite::Kind::file, 5, u" leading blank"},
      {mlsd, u"/site", false, FtpSite::Kind::other, -1, u""},
      {mlsd, u"..", false, FtpSite::Kind::other, -1, u""},
      {mlsd, u"Chart", false, FtpSite::Kind::other, -1, u""},
      {windows, u"folder name", true, FtpSite::Kind::folder, -1, u"folder name"},
      {windows, u"WYKRES ŁÓDŹ 1.PNG", true, FtpSite::Kind::file, 1234, u"Wykres Łódź 1.png"},
      // A line of no known form may be the name: it is found, as no file.
      {windows, u"Page.htm", true, FtpSite::Kind::other, -1, u"Page.htm"},
      {windows, u"name", false, FtpSite::Kind::other, -1, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.name).ToUtf8());
    const auto found = c.site.Find(c.name);
    ASSERT_EQ(found.has_value(), c.found);
    if (!found) continue;
    EXPECT_EQ(found->kind, c.kind);
    EXPECT_EQ(found->size, c.size);
    EXPECT_EQ(found->name, CString(c.spelt));
  }
  // Two names alike but for case: the server tells them apart, so a third spelling is neither.
  const FtpSite sensitive = FtpSite::FromMlsd("type=file;size=1; a.png\r\ntype=file;size=2; A.png\r\n");
  EXPECT_EQ(sensitive.Find(u"A.png")->size, 2);
  EXPECT_FALSE(sensitive.Find(u"a.PNG").has_value());
  EXPECT_FALSE(mlsd.ShowsDotNames());
  EXPECT_TRUE(FtpSite::FromMlsd("type=file;size=1; .x.new\r\n").ShowsDotNames());
}

}  // namespace
}  // namespace ftp_site

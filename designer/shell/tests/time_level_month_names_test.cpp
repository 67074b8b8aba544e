// The month levels of the time templates, evaluated as a build evaluates them: by the script
// host, started in the user's locale.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "designer/shell/CubeObjectBuilders.h"
#include "platform/core/process.h"
#include "platform/core/tests/compiled_locales.h"
#include "platform/core/tests/missing_peer.h"

namespace {

// The members the "Month name" and "Year-Month" levels make of the 17th of a month of 2026,
// as the script host prints them with LANG set to language (found in the folder locales).
std::string MonthLevelMembers(const CString& locales, const std::string& language, int month) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("pelmaris-months-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const CString date = CString(u"DateSerial(2026, ") + CString(std::to_string(month)) + u", 17)";
  const CString script = u"WScript.Echo " + ExpandTimeLevelText(FindTimeLevelTemplate(u"month")->expression, date) +
                         u" & \"|\" & " + ExpandTimeLevelText(FindTimeLevelTemplate(u"yearmonth")->expression, date);
  std::ofstream((folder / "levels.vbs").string(), std::ios::binary) << script.ToUtf8();
  pelmaris::core::ProcessOptions options;
  options.argv = {CString(PELMARIS_BIN_DIR) + u"/cscript", u"/nologo", CString((folder / "levels.vbs").string())};
  options.environment = {{u"LOCPATH", locales}, {u"LANG", CString(language)}, {u"LC_ALL", u""},
                         {u"LC_TIME", u""}};
  options.stdout_file = CString((folder / "levels.out").string());
  options.stderr_to_stdout = true;
  pelmaris::core::Process host;
  if (!host.Start(options)) return "cscript did not start: " + host.GetError().ToUtf8();
  host.Wait();
  std::ifstream out((folder / "levels.out").string(), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(folder);
  return text;
}

TEST(TimeLevelMonthNames, MembersNameTheMonthAsItStandsAlone) {
  struct Case {
    const char* language;
    int month;
    const char* members;  // month name | year-month
  };
  const Case cases[] = {
      {"pl_PL", 1, "stycze\u0144|stycze\u0144 2026"},
      {"pl_PL", 7, "lipiec|lipiec 2026"},
      {"ru_RU", 3, "\u041c\u0430\u0440\u0442|\u041c\u0430\u0440\u0442 2026"},
      {"cs_CZ", 12, "prosinec|prosinec 2026"},
      {"de_DE", 3, "M\u00e4rz|M\u00e4rz 2026"},
      {"C", 12, "December|December 2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " month " + std::to_string(c.month));
    if (std::string(c.language) == "C") {
      EXPECT_EQ(MonthLevelMembers(u"", "C", c.month), std::string(c.members) + "\r\n");
      continue;
    }
    const auto locales = pelmaris::testing::CompiledLocales::Get().Folder(c.language);
    if (!locales) PELMARIS_MISSING_PEER(std::string("localedef and the locale source of ") + c.language);
    EXPECT_EQ(MonthLevelMembers(CString(locales->string()), std::string(c.language) + ".UTF-8", c.month),
              std::string(c.members) + "\r\n");
  }
}

}  // namespace

// The dashboard program started on a file with a display: its window shows the file and the
// file joins the recent dashboards that the next start reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dashboard/engine/DashboardDoc.h"
#include "platform/ui/testing/gui_test.h"

namespace {

namespace fs = std::filesystem;

// The program's output with the start-up probe on, which ends it once its window is shown.
std::string StartWithProbe(const fs::path& home, const fs::path& file, const std::string& flag = "") {
  // The paths stand in single quotes, so a space in them is harmless but a single quote would end
  // the argument early. The flag stays outside the quotes: an empty one leaves just an extra
  // space, not an empty argument. Both XDG folders lie under home, which keeps the started
  // program's settings apart from the user's own.
  const std::string line = "PELMARIS_STARTUP_PROBE=1 XDG_CONFIG_HOME='" + (home / "config").string() + "' XDG_DATA_HOME='" +
                           (home / "data").string() + "' timeout 60 '" PELMARIS_BIN_DIR "/dashboard' " + flag + " '" + file.string() +
                           "' 2>/dev/null; echo exit=$?";
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return {};
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // The status pclose returns would be that of the closing echo, so callers look for the program's
  // own status as "exit=" in the text.
  pclose(pipe);
  return output;
}

// Joins the contents of all regular files below the folder, in no set order, which is enough for a
// substring search. A folder that does not exist makes the iterator throw.
std::string ReadTree(const fs::path& folder) {
  std::string text;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    text += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return text;
}

TEST(ProgramStart, OpensTheFileInItsWindowAndRemembersIt) {
  const fs::path home = fs::path(pelmaris::ui::testing::TestHome()) / "program_start";
  fs::create_directories(home);
  const fs::path file = home / "first.dashboard";
  CDashboardDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  ASSERT_TRUE(doc.OnSaveDocument(CString(file.string())));

  const std::string output = StartWithProbe(home, file);
  // The output has to begin with the number. With no output the value stays -1, and with text that
  // is no number the extraction sets 0, so the check for more than 0 fails either way.
  double milliseconds = -1;
  std::istringstream(output) >> milliseconds;
  EXPECT_GT(milliseconds, 0) << output;
  // timeout reports 124 when the 60 seconds run out, so 0 also means the program ended by itself.
  EXPECT_NE(output.find("exit=0"), std::string::npos) << output;
  EXPECT_NE(ReadTree(home / "config").find(file.string()), std::string::npos) << "the recent dashboards list";
}

TEST(ProgramStart, AnUnknownFlagIsSkippedAndTheFileAfterItOpens) {
  const fs::path home = fs::path(pelmaris::ui::testing::TestHome()) / "unknown_flag";
  fs::create_directories(home);
  const fs::path file = home / "flagged.dashboard";
  CDashboardDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  ASSERT_TRUE(doc.OnSaveDocument(CString(file.string())));

  const std::string output = StartWithProbe(home, file, "/unknownflag");
  EXPECT_NE(output.find("exit=0"), std::string::npos) << output;
  EXPECT_NE(ReadTree(home / "config").find(file.string()), std::string::npos) << "the file after the flag was opened";
}

}  // namespace

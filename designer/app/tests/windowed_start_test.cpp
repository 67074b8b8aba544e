// The real tarnwick program without a display: the window cannot open, so it says so in one
// line and fails, whatever project the command line names.
#include <gtest/gtest.h>

#include "designer/cube_build/tests/build_fixtures.h"
#include "platform/core/process.h"

namespace {

TEST(WindowedStart, WithoutDisplayPrintsOneLineAndExitsWithOne) {
  TempFolder home;
  for (const std::vector<CString>& arguments : {std::vector<CString>{}, {home.File("sales.cubproj")}}) {
    pelmaris::core::ProcessOptions options;
    options.argv = {CString(PELMARIS_BIN_DIR) + u"/tarnwick"};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = {{u"DISPLAY", u""}, {u"WAYLAND_DISPLAY", u""}, {u"XDG_CONFIG_HOME", home.File("config")}};
    options.stdout_file = home.File("tarnwick.out");
    options.stderr_to_stdout = true;
    pelmaris::core::Process process;
    ASSERT_TRUE(process.Start(options)) << process.GetError().ToUtf8();
    EXPECT_EQ(process.Wait(), 1);
    const std::string output = ReadBytes(home.File("tarnwick.out"));
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_EQ(output.find("Gtk"), std::string::npos) << output;
  }
}

}  // namespace

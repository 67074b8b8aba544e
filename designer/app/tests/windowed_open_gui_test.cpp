// The real tarnwick program on the test display: it opens a copy of the sample project, shows
// its window and loads its contents page. With the start-up probe on it then prints the time
// it took and ends by itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "designer/cube_build/tests/build_fixtures.h"
#include "platform/core/process.h"
#include "platform/core/tests/missing_peer.h"

namespace {

TEST(WindowedOpen, SampleProjectWindowShowsAndItsPageLoads) {
  if (!std::getenv("DISPLAY")) PELMARIS_MISSING_PEER("a display (run under xvfb-run)");
  TempFolder home;
  const CString project = home.File("sales.cubproj");
  std::filesystem::copy_file(PELMARIS_SOURCE_DIR "/samples/foodmart/sales.cubproj", project.ToUtf8());
  const std::string before = ReadBytes(project);
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    pelmaris::core::ProcessOptions options;
    options.argv = {CString(PELMARIS_BIN_DIR) + u"/tarnwick", project};
    options.environment = {{u"PELMARIS_STARTUP_PROBE", u"1"},
                           {u"XDG_DATA_HOME", home.File("data")},
                           {u"XDG_CONFIG_HOME", home.File("config")},
                           {u"XDG_CACHE_HOME", home.File("cache")}};
    options.stdout_file = home.File("tarnwick.out");
    pelmaris::core::Process process;
    ASSERT_TRUE(process.Start(options)) << process.GetError().ToUtf8();
    if (!process.Wait(std::chrono::seconds(90))) {
      process.Terminate();
      process.Wait();
      FAIL() << "the window never reported its page loaded";
    }
    EXPECT_EQ(process.GetExitCode(), 0);
    const std::string output = ReadBytes(home.File("tarnwick.out"));
    EXPECT_GT(std::atof(output.c_str()), 0.0) << output;
  }
  // Opening reads the project and leaves it as it was.
  EXPECT_EQ(ReadBytes(project), before);
}

}  // namespace

// The designer's launchers start the sibling programs from its own program folder, with the
// cube's path as one argument. They run in a copy of a small designer-side program placed in
// a folder beside stand-ins of the siblings, each of which records how it was started.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "designer/cube_build/tests/build_fixtures.h"
#include "platform/core/process.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSiblings[] = {"brisova", "dashboard", "task", "vexmora"};

class LaunchersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Bin());
    fs::copy_file(CString(PELMARIS_BIN_DIR "/../tests/launcher_test_child").ToUtf8(), Bin() / "tarnwick");
    // The stand-in writes its name and arguments, one a line, then renames the record into place.
    for (const char* sibling : kSiblings) {
      const fs::path program = Bin() / sibling;
      WriteBytes(CString(program.string()),
                 "#!/bin/sh\n{ basename \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$0.part\"\n"
                 "mv \"$0.part\" \"$0.args\"\n");
      fs::permissions(program, fs::perms::owner_all);
    }
    fs::create_directories(folder_.Path() / "Ø projekt's [1]");
  }

  fs::path Bin() const { return folder_.Path() / "bin"; }
  CString Project() const { return folder_.File("Ø projekt's [1]/sprzedaż 2024.cubproj"); }
  CString Cube() const { return folder_.File("Ø projekt's [1]/sprzedaż 2024.cub"); }

  int Launch(const char* launcher) const {
    pelmaris::core::ProcessOptions options;
    options.argv = {CString((Bin() / "tarnwick").string()), CString(launcher), Project()};
    pelmaris::core::Process child;
    EXPECT_TRUE(child.Start(options));
    return child.Wait();
  }

  // What the sibling recorded, once it has; empty when no sibling wrote within the time.
  std::string Recorded(const char* sibling) const {
    const fs::path record = Bin() / (std::string(sibling) + ".args");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string text = ReadBytes(CString(record.string()));
    fs::remove(record);
    return text;
  }
  bool AnyRecord() const {
    for (const char* sibling : kSiblings) {
      if (fs::exists(Bin() / (std::string(sibling) + ".args"))) return true;
    }
    return false;
  }

  TempFolder folder_;
};

TEST_F(LaunchersTest, EachStartsItsSiblingWithItsArguments) {
  struct Case {
    const char* launcher;
    bool cube_built;
    const char* sibling;
    std::string arguments;  // one a line
  };
  const std::string cube = Cube().ToUtf8();
  const Case cases[] = {
      {"browser", false, "brisova", ""},
      {"dashboard", false, "dashboard", ""},
      {"task", false, "task", ""},
      {"vexmora", false, "vexmora", ""},
      {"browser", true, "brisova", cube + "\n"},
      {"cube-in-browser", true, "brisova", cube + "\n"},
      {"vexmora", true, "vexmora", "/cube:" + cube + "\n"},
      {"dashboard", true, "dashboard", ""},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(std::string(each.launcher) + (each.cube_built ? " with the cube" : " without a cube"));
    if (each.cube_built) WriteBytes(Cube(), "cube");
    EXPECT_EQ(Launch(each.launcher), 0);
    EXPECT_EQ(Recorded(each.sibling), std::string(each.sibling) + "\n" + each.arguments);
  }
}

// After a build whose script made no cube nothing is started; a missing sibling is only a
// start not made, with no message.
TEST_F(LaunchersTest, NoCubeOrNoProgramStartsNothing) {
  EXPECT_EQ(Launch("cube-in-browser"), 1);
  WriteBytes(Cube(), "cube");
  fs::remove(Bin() / "vexmora");
  EXPECT_EQ(Launch("vexmora"), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(AnyRecord());
}

}  // namespace

#pragma once
// End-to-end tests over the FoodMart sample: its CSV files in a folder of the test's own, and the
// programs that build and read the cube run without a display, in a home of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "designer/cube_build/tests/build_fixtures.h"
#include "platform/core/process.h"
#include "samples/foodmart/foodmart_project.h"

// The text provider obeys a schema.ini beside the files, and linking a file of the shared
// folder elsewhere would write one there.
inline void CopyFoodMartFiles(const TempFolder& folder) {
  const std::filesystem::path shared = std::filesystem::path(PELMARIS_FOODMART_DIR);
  for (const auto& entry : std::filesystem::directory_iterator(shared)) {
    if (entry.path().extension() == ".csv") std::filesystem::copy_file(entry.path(), folder.Path() / entry.path().filename());
  }
}

struct ProgramHome {
  TempFolder folder;
  // The program's exit code; what it printed goes to the output file.
  int Run(const CString& program, const std::vector<CString>& arguments, const CString& output) const {
    pelmaris::core::ProcessOptions options;
    options.argv = {program};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = {
        {u"DISPLAY", u""}, {u"XDG_DATA_HOME", folder.File("data")}, {u"XDG_CONFIG_HOME", folder.File("config")}};
    options.stdout_file = output;
    options.stderr_to_stdout = true;
    pelmaris::core::Process process;
    EXPECT_TRUE(process.Start(options)) << process.GetError().ToUtf8();
    return process.Wait();
  }
  // Saves the project as sales.cubproj and builds sales.cub beside it, as an unattended run of
  // the designer does; its exit code (102: built), its log in run.log and tarnwick.out.
  int BuildCube(CTarnwickDoc& doc) const {
    SaveProjectFile(doc, folder.File("sales.cubproj"));
    return Run(CString(PELMARIS_BIN_DIR) + u"/tarnwick",
               {u"/build", folder.File("sales.cubproj"), u"/log:" + folder.File("run.log")}, folder.File("tarnwick.out"));
  }
  // Writes the script as stem + extension and runs it: a .vbs in the script host, a .py in python3
  // (with the arguments); the exit code. What it printed is in stem + ".out".
  int RunScript(const std::string& stem, const std::string& extension, const std::string& text,
                const std::vector<CString>& arguments = {}) const {
    const CString script = folder.File(stem + extension);
    WriteBytes(script, text);
    std::vector<CString> argv{script};
    CString program = u"/usr/bin/python3";
    if (extension == ".vbs") {
      program = CString(PELMARIS_BIN_DIR) + u"/cscript";
      argv.insert(argv.begin(), u"//nologo");
    }
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return Run(program, argv, folder.File(stem + ".out"));
  }
  std::string Output(const std::string& stem) const { return ReadBytes(folder.File(stem + ".out")); }
};

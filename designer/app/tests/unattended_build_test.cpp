// The real tarnwick program, started the way a scheduled task starts it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "designer/app/DesignerProcess.h"
#include "designer/cube_build/tests/build_fixtures.h"
#include "platform/core/process.h"
#include "platform/core/profile.h"
#include "platform/core/recent_file_list.h"
#include "samples/foodmart/foodmart_project.h"

namespace {

struct RunResult {
  int exit_code;
  std::string log;
};

// No display, and folders of its own for the product's data and the registry.
RunResult RunTarnwick(const TempFolder& home, const std::vector<CString>& arguments, const CString& log = {},
                      const std::vector<std::pair<CString, CString>>& environment = {}) {
  pelmaris::core::ProcessOptions options;
  options.argv = {CString(PELMARIS_BIN_DIR) + u"/tarnwick"};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.environment = {{u"DISPLAY", u""}, {u"XDG_DATA_HOME", home.File("data")}, {u"XDG_CONFIG_HOME", home.File("config")}};
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  options.stdout_file = home.File("tarnwick.out");
  options.stderr_to_stdout = true;
  pelmaris::core::Process process;
  EXPECT_TRUE(process.Start(options)) << process.GetError().ToUtf8();
  const int exit_code = process.Wait();
  return {exit_code, log.IsEmpty() ? std::string() : ReadBytes(log)};
}

TEST(UnattendedBuild, ProjectThatCannotBeLoadedEndsWith255) {
  TempFolder home;
  WriteBytes(home.File("broken.cubproj"), "not a project");
  for (const CString& project : {home.File("missing.cubproj"), home.File("broken.cubproj")}) {
    SCOPED_TRACE(project.ToUtf8());
    EXPECT_EQ(RunTarnwick(home, {u"/build", project}).exit_code, 255);
  }
  EXPECT_EQ(RunTarnwick(home, {u"/build"}).exit_code, 255);
}

// Whatever ends a run before its script starts says why, in the log when it can be written
// and on standard error, where whoever started the run looks.
TEST(UnattendedBuild, EarlyEndsSayWhyInTheLogAndOnStandardError) {
  struct Case {
    const char* name;
    std::function<std::vector<CString>(const TempFolder&)> arguments;
    const char* reason;
    bool logged;
  };
  const Case cases[] = {
      {"moved project",
       [](const TempFolder& home) {
         return std::vector<CString>{u"/build", home.File("moved.cubproj"), u"/log:" + home.File("run.log")};
       },
       "moved.cubproj cannot be opened: No such file or directory.", true},
      {"empty project file",
       [](const TempFolder& home) {
         return std::vector<CString>{u"/build", home.File("empty.cubproj"), u"/log:" + home.File("run.log")};
       },
       "This file is not a valid Pelmaris Writer project.", true},
      {"project is a folder",
       [](const TempFolder& home) {
         return std::vector<CString>{u"/build", home.Str(), u"/log:" + home.File("run.log")};
       },
       "cannot be opened: it is a folder.", true},
      {"no project",
       [](const TempFolder& home) { return std::vector<CString>{u"/build", u"/log:" + home.File("run.log")}; },
       "No project file was given to build.", true},
      {"log is a folder",
       [](const TempFolder& home) {
         return std::vector<CString>{u"/build", home.File("empty.cubproj"), u"/log:" + home.Str()};
       },
       "cannot be written: it is a folder.", false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    TempFolder home;
    WriteBytes(home.File("empty.cubproj"), "");
    const RunResult run = RunTarnwick(home, each.arguments(home), home.File("run.log"));
    EXPECT_EQ(run.exit_code, 255);
    EXPECT_NE(ReadBytes(home.File("tarnwick.out")).find(each.reason), std::string::npos) << ReadBytes(home.File("tarnwick.out"));
    EXPECT_EQ(run.log.find(each.reason) != std::string::npos, each.logged) << run.log;
  }
}

// A project or log named by bytes that are not UTF-8 (a folder called "\xE9" on a disk written
// by an 8-bit system) has no text form a document could keep: the run says so, naming the path,
// instead of reporting a missing file or an unwritable log. The arguments go as the bytes they
// are, which a text argument list cannot carry.
TEST(UnattendedBuild, PathsThatAreNotUtf8AreNamedAsSuch) {
  TempFolder home;
  const std::string odd = home.Str().ToUtf8() + "/\xe9";
  std::filesystem::create_directory(odd);
  WriteBytes(home.File("empty.cubproj"), "");
  std::ofstream(odd + "/p.cubproj") << "";
  struct Case {
    std::string arguments;
    bool logged;
  };
  const std::string log = home.File("run.log").ToUtf8();
  const Case cases[] = {
      {"/build '" + odd + "/p.cubproj' '/log:" + log + "'", true},
      {"/build '" + home.File("empty.cubproj").ToUtf8() + "' '/log:" + odd + "/run.log'", false},
      {"/build '" + home.File("empty.cubproj").ToUtf8() + "' '-log=" + odd + "/run.log'", false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.arguments);
    std::filesystem::remove(log);
    const std::string out = home.File("tarnwick.out").ToUtf8();
    const int status = std::system(("env DISPLAY= XDG_DATA_HOME='" + home.File("data").ToUtf8() + "' XDG_CONFIG_HOME='" +
                                    home.File("config").ToUtf8() + "' '" PELMARIS_BIN_DIR "/tarnwick' " + each.arguments +
                                    " >'" + out + "' 2>&1")
                                       .c_str());
    EXPECT_EQ(WEXITSTATUS(status), 255);
    const std::string said = ReadBytes(CString(out));
    EXPECT_NE(said.find("/\\xE9/"), std::string::npos) << said;
    EXPECT_NE(said.find("cannot be used: the folder name \"\\xE9\" is not UTF-8 text."), std::string::npos) << said;
    EXPECT_NE(said.find("The path \"" + home.Str().ToUtf8() + "/\\xE9/"), std::string::npos) << said;  // the path, not the switch
    EXPECT_EQ(ReadBytes(CString(log)).find("is not UTF-8 text") != std::string::npos, each.logged);
  }
}

// A project built unattended joins the recent-project list the designer's window offers,
// most recent first.
TEST(UnattendedBuild, BuiltProjectJoinsTheRecentList) {
  TempFolder home;
  auto doc = MakeFoodMartProject(home.Str());
  doc->m_arrQueries[0]->m_arrRelations.RemoveAt(0);  // refused before the script: a quick run
  for (const char* name : {"first.cubproj", "second.cubproj"}) {
    SaveProjectFile(*doc, home.File(name));
    EXPECT_EQ(RunTarnwick(home, {u"/build", home.File(name)}).exit_code, 255);
  }
  ::setenv("XDG_CONFIG_HOME", home.File("config").ToUtf8().c_str(), 1);
  pelmaris::core::SetProfileName(u"Pelmaris Writer");
  CRecentFileList recent(0, u"Recent File List", u"File%d", kRecentProjectCount);
  recent.ReadList();
  EXPECT_EQ(recent[0], home.File("second.cubproj"));
  EXPECT_EQ(recent[1], home.File("first.cubproj"));
}

// An unattended build starts like a command-line program: the dynamic loader brings in no
// window toolkit, web engine or multimedia library.
TEST(UnattendedBuild, LoadsNoWindowLibrary) {
  TempFolder home;
  EXPECT_EQ(RunTarnwick(home, {u"/build", home.File("missing.cubproj")}, {}, {{u"LD_DEBUG", u"libs"}}).exit_code, 255);
  const std::string trace = ReadBytes(home.File("tarnwick.out"));
  ASSERT_NE(trace.find("calling init: "), std::string::npos) << trace;  // the loader did report
  for (const char* name : {"libwx", "libgtk", "libgdk", "webkit", "libgst"}) {
    EXPECT_EQ(trace.find(name), std::string::npos) << name;
  }
}

// A statement the builder refuses: nothing starts, the reason is in the log, and the run
// does not count as a success.
TEST(UnattendedBuild, RefusedStatementIsLoggedAndFails) {
  TempFolder home;
  auto doc = MakeFoodMartProject(home.Str());
  doc->m_arrQueries[0]->m_arrRelations.RemoveAt(0);  // time_by_day no longer joins the facts
  SaveProjectFile(*doc, home.File("sales.cubproj"));
  const RunResult run = RunTarnwick(home, {u"/build", home.File("sales.cubproj"), u"/log:" + home.File("run.log")},
                              home.File("run.log"));
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_NE(run.log.find("You need to add relationships between tables."), std::string::npos) << run.log;
}

// Damaged but loadable projects end with their reason in the log before any script runs,
// never with a crash.
TEST(UnattendedBuild, ProjectsThatCannotBuildSayWhy) {
  struct Case {
    const char* name;
    std::function<void(CTarnwickDoc&)> damage;
    const char* logged;
  };
  const Case cases[] = {
      {"long filter value",
       [](CTarnwickDoc& doc) { doc.m_arrQueries[0]->m_criterias[0]->m_strValue = CString(u'9', 30000) + u"x"; },
       "is not a number."},
      {"unknown field",
       [](CTarnwickDoc& doc) {
         doc.m_arrDimensions[0]->m_arrLevels[0]->SetExpression(doc.m_arrQueries[0]->GetIdentifier(),
                                                               u"{store}.{no_such_field}");
       },
       "refers to {store}.{no_such_field}, which is not a field of that query."},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    TempFolder home;
    auto doc = MakeFoodMartProject(CString(PELMARIS_FOODMART_DIR));
    each.damage(*doc);
    SaveProjectFile(*doc, home.File("sales.cubproj"));
    const RunResult run = RunTarnwick(home, {u"/build", home.File("sales.cubproj"), u"/log:" + home.File("run.log")},
                                      home.File("run.log"));
    EXPECT_EQ(run.exit_code, 255) << run.log;
    EXPECT_NE(run.log.find(each.logged), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Generating cube"), std::string::npos) << run.log;
  }
}

// The script's output is appended to the log named on the command line, and its exit code
// (102: it ran to its end) is the program's.
TEST(UnattendedBuild, ScriptOutputIsAppendedToTheLog) {
  TempFolder home;
  auto doc = MakeFoodMartProject(CString(PELMARIS_FOODMART_DIR));
  SaveProjectFile(*doc, home.File("sales.cubproj"));
  WriteBytes(home.File("run.log"), "earlier run\r\n");
  const RunResult run = RunTarnwick(home, {u"/build", home.File("sales.cubproj"), u"/log:" + home.File("run.log")},
                              home.File("run.log"));
  EXPECT_EQ(run.exit_code, 102) << run.log;
  EXPECT_EQ(run.log.rfind("earlier run\r\nGenerating cube...\r\n", 0), 0u) << run.log;
  EXPECT_NE(run.log.find("total: 86,837 rows added"), std::string::npos) << run.log;
  // The work folder goes with the run.
  EXPECT_TRUE(std::filesystem::is_empty(home.Path() / "data/Pelmaris/Temp"));
  // The window toolkit was never touched.
  const std::string output = ReadBytes(home.File("tarnwick.out"));
  EXPECT_EQ(output.find("Gtk"), std::string::npos) << output;
}

}  // namespace

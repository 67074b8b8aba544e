/*
 * Runs the built task program as a child process on a saved task file that builds a cube and then
 * runs a shell command, and checks the log text in order. The cube file from that run is then
 * queried by a script through the cscript program, so the task run has to come first. Both runs go
 * through one helper and share a temporary home, which holds the project, the settings, the logs
 * and the results.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/core/process.h"
#include "samples/foodmart/foodmart_project.h"
#include "task/CTaskActions.h"
#include "task/tests/slurp.h"

namespace {

// Waits for the program to end and returns its exit code. With a file named in out, stdout and
// stderr both go to it; with none, the output is not redirected.
int RunProgram(const std::vector<CString>& argv, const std::string& home, const std::string& out = {}) {
  pelmaris::core::ProcessOptions options;
  options.argv = argv;
  options.working_folder = CString(home);
  options.environment = {{u"DISPLAY", u""}, {u"XDG_DATA_HOME", CString(home + "/data")},
                         {u"XDG_CONFIG_HOME", CString(home + "/config")}};
  if (!out.empty()) {
    options.stdout_file = CString(out);
    options.stderr_to_stdout = true;
  }
  pelmaris::core::Process process;
  EXPECT_TRUE(process.Start(options));
  return process.Wait();
}

TEST(TaskRunEndToEnd, BuildsTheFoodMartCubeAndRunsACommand) {
  char templ[] = "/tmp/pmtaske2e.XXXXXX";
  std::string home = ::mkdtemp(templ);
  auto doc = MakeFoodMartProject(CString(PELMARIS_FOODMART_DIR));
  const std::string project = home + "/sales.cubproj";
  SaveProjectFile(*doc, CString(project));

  CTaskActions actions;
  auto build = CTaskActions::NewAction(TASK_ACTION_BUILD);
  build->target = CString(project);
  actions.Add(std::move(build));
  auto command = CTaskActions::NewAction(TASK_ACTION_COMMAND);
  // The command leaves a file behind and still fails, so the run must end with 1 although the
  // command did its work.
  command->target = u"printf ok > out.txt; exit 3";
  actions.Add(std::move(command));
  SaveTaskFile(CString(home + "/Sales.task"), actions);

  EXPECT_EQ(RunProgram({CString(PELMARIS_BIN_DIR "/task"), CString(home + "/Sales.task")}, home), 1);
  EXPECT_EQ(Slurp(home + "/out.txt"), "ok");
  std::string log;
  const std::string run_folder = home + "/data/Pelmaris/Logs/Sales";
  // The log's file name is not known here, so the shell's wildcard picks it up.
  std::system(("cat " + run_folder + "/*.txt > " + home + "/log.txt").c_str());
  log = Slurp(home + "/log.txt");
  const std::string stars = std::string(64, '*') + "\r\n";
  const std::string order[] = {"starting...\r\n",  stars + "Building cube: " + project + "\r\n", " milliseconds\r\nSuccessful\r\n",
                               stars + "Executing command: printf ok > out.txt; exit 3\r\nDuration: ",
                               " milliseconds\r\nReturn code: 3\r\n"};
  // Each search starts where the last piece ended, so the pieces must come in this order. The
  // measured times differ from run to run and fall in the gaps between pieces. Ending at
  // log.size() proves that nothing follows the return code.
  std::size_t pos = 0;
  for (const std::string& piece : order) {
    SCOPED_TRACE(piece);
    std::size_t found = log.find(piece, pos);
    ASSERT_NE(found, std::string::npos) << log;
    pos = found + piece.size();
  }
  EXPECT_EQ(pos, log.size());

  std::ofstream(home + "/probe.vbs") << "Set cn = CreateObject(\"ADODB.Connection\")\r\n"
                                     << "cn.Open \"PROVIDER=MSOLAP.2; DATA SOURCE=" << home << "/sales.cub\"\r\n"
                                     << "Set cs = CreateObject(\"ADOMD.Cellset\")\r\n"
                                     << "cs.Open \"SELECT {[Measures].[Unit Sales]} ON COLUMNS FROM [sales]\", cn\r\n"
                                     << "WScript.Echo cs.Item(0).Value\r\n";
  EXPECT_EQ(RunProgram({CString(PELMARIS_BIN_DIR "/cscript"), u"//nologo", CString(home + "/probe.vbs")}, home, home + "/probe.out"), 0);
  // atof stops at the line end after the number and gives 0 for text that is no number, so an
  // error message cannot pass.
  EXPECT_EQ(std::atof(Slurp(home + "/probe.out").c_str()), 266773);
  std::system(("rm -rf " + home).c_str());
}

}  // namespace

/*
 * Runs the task program as a child process on task files written to a temporary folder and judges
 * it by its exit code, its log and the files it leaves. The fixture makes that folder the
 * program's data folder, so a log is found under the task's name once a run has ended. The tests
 * expect 0 for a clean run, 1 when an action failed and 255 when the file or its name stopped the
 * run before its actions. Two tests start the program themselves, one to pass a raw path and one
 * to kill it midway, and another checks the dashboard task file without starting the program.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/core/archive.h"
#include "platform/core/process.h"
#include "task/CCopyReportAction.h"
#include "task/CPublishFTPAction.h"
#include "task/CSendByEmailAction.h"
#include "task/CTaskActions.h"
#include "task/CtaskApp.h"
#include "task/tests/slurp.h"

namespace {

// Names that begin with a dot are skipped, which drops "." and ".." along with hidden files. A
// folder that cannot be opened gives an empty list, just as an empty one does.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') files.emplace_back(entry->d_name);
    }
    ::closedir(dir);
  }
  return files;
}

// The line of 64 stars that stands before each action's part of the log.
const std::string kStars = std::string(64, '*') + "\r\n";

// The real task program, run with its data folder in a temporary folder and no display.
class RunnerTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so the pattern must be a writable array
    // and not a literal.
    char templ[] = "/tmp/pmrunner.XXXXXX";
    folder_ = ::mkdtemp(templ);
  }
  void TearDown() override { std::system(("rm -rf " + folder_).c_str()); }

  std::unique_ptr<CTaskAction> Action(std::int32_t type, const CString& target) {
    auto action = CTaskActions::NewAction(type);
    action->target = target;
    return action;
  }
  // The file name matters beyond the path: without its extension it is the task name, under which
  // LogOf looks for the log.
  int Run(const std::string& file_name, CTaskActions& actions) {
    std::string path = folder_ + "/" + file_name;
    SaveTaskFile(CString(path), actions);
    return RunPath(path);
  }
  int RunPath(const std::string& path) {
    pelmaris::core::ProcessOptions options;
    options.argv = {CString(PELMARIS_BIN_DIR "/task"), CString(path)};
    options.working_folder = CString(folder_);
    options.environment = {{u"XDG_DATA_HOME", CString(folder_)}, {u"DISPLAY", u""}};
    // stderr is kept in the test's folder because some tests read the message the program prints
    // there.
    options.stderr_file = CString(folder_ + "/stderr.txt");
    pelmaris::core::Process process;
    EXPECT_TRUE(process.Start(options));
    return process.Wait();
  }
  std::string LogOf(const std::string& task_name) {
    std::string run_folder = folder_ + "/Pelmaris/Logs/" + task_name;
    for (const std::string& file : FilesIn(run_folder)) {
      // A log's name is 14 characters plus ".txt", 18 in all. The first match in folder order is
      // returned, so a test that needs a certain log should run that task name only once.
      if (file.size() == 18 && file.ends_with(".txt")) return Slurp(run_folder + "/" + file);
    }
    ADD_FAILURE() << "no log in " << run_folder;
    return {};
  }
  std::string folder_;
};

// The extension counts in capitals too: "Weekly.TASK" logs under "Weekly". The Logs folder must be
// open to its owner alone.
TEST_F(RunnerTest, EmptyTaskLogsOnlyStartingInTheTaskFolder) {
  CTaskActions actions;
  EXPECT_EQ(Run("Weekly.TASK", actions), 0);
  EXPECT_EQ(LogOf("Weekly"), "starting...\r\n");
  struct stat st{};
  ASSERT_EQ(::stat((folder_ + "/Pelmaris/Logs").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RunnerTest, FailuresAreLoggedAndTheRunGoesOn) {
  CTaskActions actions;
  actions.Add(Action(TASK_ACTION_BUILD, CString(folder_ + "/missing.tarnwick")));
  actions.Add(Action(TASK_ACTION_COMMAND, u"exit 7"));
  // A shell returns 127 for a command it cannot find; the redirection keeps its complaint out of
  // the test's output.
  actions.Add(Action(TASK_ACTION_COMMAND, u"nosuchprog 2>/dev/null"));
  // This action adds nothing but its star line to the log, which is why two star lines follow each
  // other after return code 127 below.
  actions.Add(Action(4, u"ignored"));
  actions.Add(Action(TASK_ACTION_COMMAND, u"printf ok > out.txt; exit 0"));
  // The last command succeeds, yet the result is 1: an earlier failure is not forgotten.
  EXPECT_EQ(Run("Mixed.task", actions), 1);
  std::string log = LogOf("Mixed");
  // Searching backwards from position 0 can match only at the start, so this checks how the log
  // begins.
  EXPECT_EQ(log.rfind("starting...\r\n" + kStars + "Building cube: " + folder_ + "/missing.tarnwick\r\n", 0), 0u) << log;
  EXPECT_NE(log.find(" milliseconds\r\nError\r\n" + kStars + "Executing command: exit 7\r\nDuration: "), std::string::npos) << log;
  EXPECT_NE(log.find(" milliseconds\r\nReturn code: 7\r\n" + kStars + "Executing command: nosuchprog"), std::string::npos);
  EXPECT_NE(log.find("Return code: 127\r\n" + kStars + kStars + "Executing command: printf"), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with("Return code: 0\r\n")) << log;
  EXPECT_EQ(Slurp(folder_ + "/out.txt"), "ok");
  // Lines end with CR LF, so two LFs can stand side by side only where one was written without its
  // CR.
  EXPECT_EQ(log.find("\n\n"), std::string::npos);
}

TEST_F(RunnerTest, DamagedOrMissingFileRunsNothing) {
  std::string path = folder_ + "/Bad.task";
  // The length is given because the bytes include NULs; without it the string would end after the
  // first five.
  std::ofstream(path, std::ios::binary) << std::string("\x9A\x34\x8B\x3F\x0B\0\0\0\0\0\0\0", 12);
  EXPECT_EQ(RunPath(path), 255);
  EXPECT_EQ(LogOf("Bad"),
            "starting...\r\nSorry, this task file is not supported in this release. Please upgrade to the newest version "
            "of Pelmaris.\r\n\r\n" + path + "\r\n");
  EXPECT_NE(Slurp(folder_ + "/stderr.txt").find("not supported"), std::string::npos);
  // A file that does not exist still gets a log with its "starting..." line before the program
  // gives up.
  EXPECT_EQ(RunPath(folder_ + "/None.task"), 255);
  EXPECT_NE(LogOf("None").find("starting...\r\n"), std::string::npos);
  EXPECT_EQ(RunPath(folder_ + "/...task"), 255);  // the task name ".." cannot name a folder
}

// A task file or task request in a folder whose name is not UTF-8 has no text path to open it
// by: the start says so, naming the folder, and runs and removes nothing.
TEST_F(RunnerTest, APathThatIsNotUtf8IsNamedAsSuch) {
  const std::string odd = folder_ + "/\xe9";
  std::filesystem::create_directory(odd);
  CTaskActions actions;
  actions.Add(Action(TASK_ACTION_COMMAND, u"printf ran > ran.txt"));
  // The file is saved under a plain path and then copied, as the copy takes the folder's raw bytes
  // while SaveTaskFile needs a CString.
  SaveTaskFile(CString(folder_ + "/t.task"), actions);
  std::filesystem::copy_file(folder_ + "/t.task", odd + "/t.task");
  std::ofstream(odd + "/r.createtask") << "request";
  for (const char* name : {"t.task", "r.createtask"}) {
    SCOPED_TRACE(name);
    const std::string out = folder_ + "/said.txt";
    // Started through the shell and not RunPath, so that the byte 0xE9 reaches the program's
    // argument without passing through a CString.
    const int status = std::system(("cd '" + folder_ + "' && env DISPLAY= XDG_DATA_HOME='" + folder_ + "' '" +
                                    PELMARIS_BIN_DIR "/task' '" + odd + "/" + name + "' >'" + out + "' 2>&1")
                                       .c_str());
    // std::system returns a wait status, from which the exit code has to be extracted.
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(Slurp(out), "The path \"" + folder_ + "/\\xE9/" + name +
                              "\" cannot be used: the folder name \"\\xE9\" is not UTF-8 text.\n");
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/ran.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/Pelmaris/Logs/t"));
  EXPECT_TRUE(std::filesystem::exists(odd + "/r.createtask"));
}

// The dashboard path is a made-up one and the exit code is left unchecked: what counts is that the
// attempt is logged and that the task's temp folder holds no file afterwards.
TEST_F(RunnerTest, PublishingLeavesNoDashboardTaskFile) {
  CTaskActions actions;
  actions.Add(Action(TASK_ACTION_COPY, u"/d/sales.dashboard"));
  Run("Pub.task", actions);
  std::string log = LogOf("Pub");
  EXPECT_NE(log.find("Copying report: /d/sales.dashboard\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nExit Code "), std::string::npos) << log;
  EXPECT_TRUE(FilesIn(folder_ + "/Pelmaris/Logs/Pub/temp").empty());
}

// Writes the settings of three kinds of action and reads them back as the file lays them out: a
// 32-bit count, then a key and a value string for each pair.
TEST_F(RunnerTest, DashboardTaskFilePairs) {
  CSendByEmailAction mail;
  mail.password = u"pw";
  mail.sendMethod = 2;
  CPublishFTPAction ftp;
  ftp.uploadDependencies = 1;
  CCopyReportAction copy;
  copy.destFile = u"/out/page.htm";
  struct Case {
    const CTaskAction* action;
    std::size_t pairs;
    CString key;
    CString value;
  };
  const Case cases[] = {
      {&ftp, 8, u"uploadDependencies", u"1"},
      {&copy, 3, u"destFile", u"/out/page.htm"},
      {&mail, 12, u"sendMethod", u"2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pairs);
    TaskMap map = TaskMapOf(*c.action);
    std::string path = folder_ + "/x.dashboardtask";
    WriteDashboardTaskFile(CString(path), map);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the owner may read or write the file, since an action such as the mail one can hold a
    // password.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    CFile file(CString(path), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    std::int32_t count = 0;
    ar >> count;
    ASSERT_EQ(count, static_cast<std::int32_t>(c.pairs));
    bool found = false;
    for (std::int32_t pair_idx = 0; pair_idx < count; ++pair_idx) {
      CString key = ar.ReadString();
      CString value = ar.ReadString();
      // A key with the wrong value leaves found false, so both the key and its value are checked.
      if (key == c.key) found = value == c.value;
    }
    EXPECT_TRUE(found);
  }
  // The first pair says what kind of task it is, so its place in the map matters; setting blogger
  // changes that value for the same action type.
  EXPECT_EQ(TaskMapOf(mail).front().second, u"sendemail");
  mail.blogger = 1;
  EXPECT_EQ(TaskMapOf(mail).front().second, u"blogger");
}

// Each target holds a line break followed by text that would look like a log line of its own. The
// log must show the break as the visible characters \r\n, and the loop then checks every line of
// the log.
TEST_F(RunnerTest, TargetsWithLineBreaksCannotForgeLogLines) {
  CTaskActions actions;
  actions.Add(Action(TASK_ACTION_COMMAND, u"true\r\nFORGED command"));
  actions.Add(Action(TASK_ACTION_COPY, CString(folder_ + "/a.dashboard\r\nFORGED copy")));
  actions.Add(Action(TASK_ACTION_WORKBOOKS, CString(folder_ + "/a.xlsx\r\nFORGED workbook")));
  Run("Forged.task", actions);
  const std::string log = LogOf("Forged");
  EXPECT_NE(log.find("Executing command: true\\r\\nFORGED command\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Copying report: " + folder_ + "/a.dashboard\\r\\nFORGED copy\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Refreshing " + folder_ + "/a.xlsx\\r\\nFORGED workbook\r\n"), std::string::npos) << log;
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t end = log.find('\n', start);
    // The piece keeps its LF, so in "Successful\r\n", 12 characters long, the CR must be at index
    // 10. Text after the last LF is taken to the end of the log.
    const std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
    EXPECT_NE(line.rfind("FORGED", 0), 0u) << line << "\n---\n" << log;
    EXPECT_EQ(line.find('\r'), line.size() - 2) << line;  // one CR, only before the line's LF
    start = end == std::string::npos ? log.size() : end + 1;
  }
}

TEST_F(RunnerTest, WorkbookFailureIsReportedAndNoScriptRemains) {
  CTaskActions actions;
  // The blank before the name and the blank and bar after it do not appear in the log, while the
  // quotes inside the name must come through unchanged.
  actions.Add(Action(TASK_ACTION_WORKBOOKS, CString(" " + folder_ + "/no \"such\".xlsx |")));
  EXPECT_EQ(Run("Books.task", actions), 1);
  std::string log = LogOf("Books");
  EXPECT_NE(log.find("Refreshing Excel workbooks\r\nRefreshing " + folder_ + "/no \"such\".xlsx\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Error : "), std::string::npos) << log;
  EXPECT_EQ(log.find("Successful"), std::string::npos) << log;
  EXPECT_TRUE(FilesIn(folder_ + "/Pelmaris/Temp").empty());
}

}  // namespace

// A target runs as a whole or not at all: a program would see it only up to a NUL.
TEST_F(RunnerTest, CommandWithANulIsRefused) {
  CTaskActions actions;
  // The count of 26 is 17 characters before the NUL, the NUL itself and 8 after it. Cut at the
  // NUL, the command would create "ran" and return 0, so the result 1 and the absent file together
  // show that no part of it ran.
  actions.Add(Action(TASK_ACTION_COMMAND, CString(std::u16string(u"touch ran; exit 0\0; exit 5", 26))));
  EXPECT_EQ(Run("Nul.task", actions), 1);
  const std::string log = LogOf("Nul");
  EXPECT_NE(log.find("Executing command: touch ran; exit 0\\x00; exit 5\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("an argument holds a NUL character."), std::string::npos) << log;
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/ran"));
}

// A log folder is named after the task: a name that is no valid task name runs nothing and
// makes no folder (and "." would be the Logs folder itself).
TEST_F(RunnerTest, TaskFileNamesThatCannotNameALogFolderRunNothing) {
  // Without ".task" the last two names are "." and "..", which would lead to the Logs folder
  // itself and to its parent.
  for (const char* name : {"Esc\x1b[31m.task", "Cr\r.task", "Lf\n.task", "..task", "...task"}) {
    SCOPED_TRACE(name);
    ::unlink((folder_ + "/ran").c_str());
    CTaskActions actions;
    actions.Add(Action(TASK_ACTION_COMMAND, u"touch ran"));
    EXPECT_EQ(Run(name, actions), 255);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/ran"));
    EXPECT_TRUE(FilesIn(folder_ + "/Pelmaris/Logs").empty());
    // The message must not carry the name's raw ESC or CR, as a terminal would act on them.
    EXPECT_EQ(Slurp(folder_ + "/stderr.txt").find_first_of("\x1b\r"), std::string::npos);
  }
}

// The ids of the named program's children of parent, once there is one.
std::vector<pid_t> AwaitChildren(pid_t parent, const CString& name) {
  std::vector<pid_t> pids;
  // Up to 500 tries with 10 ms between them, so about five seconds. The list comes back empty if
  // no such child appears in that time.
  for (int tries = 0; tries < 500 && pids.empty(); ++tries) {
    for (const auto& child : pelmaris::core::FindChildProcesses(parent, name)) pids.push_back(child.pid);
    if (pids.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pids;
}

// Takes a new process list on each call, so a caller waiting for a process to end has to ask
// again.
bool IsRunning(pid_t pid) {
  for (const auto& process : pelmaris::core::ListProcesses()) {
    if (process.pid == pid) return true;
  }
  return false;
}

// However the runner is ended, the programs its command line started end with it.
TEST_F(RunnerTest, KilledRunnerTakesTheCommandsProgramsAlong) {
  // SIGTERM can be handled by the runner but SIGKILL cannot, so the second round shows that the
  // cleanup does not depend on the runner's own code.
  for (const int signal_number : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal_number);
    CTaskActions actions;
    // The shell records its own process id first, then waits in sleep. The file after.txt would
    // appear only if the shell got past the sleep.
    actions.Add(Action(TASK_ACTION_COMMAND, u"echo $$ > shell.pid; sleep 287; echo done > after.txt"));
    const std::string path = folder_ + "/Long.task";
    SaveTaskFile(CString(path), actions);
    pelmaris::core::ProcessOptions options;
    options.argv = {CString(PELMARIS_BIN_DIR "/task"), CString(path)};
    options.working_folder = CString(folder_);
    options.environment = {{u"XDG_DATA_HOME", CString(folder_)}, {u"DISPLAY", u""}};
    pelmaris::core::Process task;
    ASSERT_TRUE(task.Start(options));
    pid_t shell = 0;
    for (int tries = 0; tries < 500 && shell == 0; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // atoi gives 0 for empty text, so the loop goes on until the id has been written.
      shell = std::atoi(Slurp(folder_ + "/shell.pid").c_str());
    }
    ASSERT_GT(shell, 0);
    // The shell writes its id before it starts sleep, so the child may not be there yet. The
    // signal must wait until both are running, or the test would prove nothing about sleep.
    const std::vector<pid_t> sleeps = AwaitChildren(shell, u"sleep");
    ASSERT_EQ(sleeps.size(), 1u);
    ASSERT_EQ(::kill(task.GetId(), signal_number), 0);
    task.Wait();
    bool alive = true;
    // The programs may end slightly later than the runner, so they get about five seconds before
    // the checks.
    for (int tries = 0; tries < 500 && alive; ++tries) {
      alive = IsRunning(shell) || IsRunning(sleeps[0]);
      if (alive) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(IsRunning(sleeps[0])) << "sleep " << sleeps[0] << " outlived the runner";
    EXPECT_FALSE(IsRunning(shell));
    // Ends a sleep that survived, so that a failed test does not leave it running for the rest of
    // its 287 seconds.
    if (IsRunning(sleeps[0])) ::kill(sleeps[0], SIGKILL);
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/after.txt"));
    ::unlink((folder_ + "/shell.pid").c_str());
  }
}

/*
 * Checks child processes from start to end: redirected output and input, environment, working
 * folder, exit codes, signals, shell lines, detached starts and the desktop opener. The fixture
 * gives a test its own temporary folder and finds a helper program, core_test_child, whose
 * arguments are steps it carries out in turn. Tests start that helper or a shell line, wait for it
 * or end it, then compare the status and the files it wrote. Results that arrive from outside the
 * caller's own Wait are polled in 10 ms sleeps with an upper bound, so a failure ends the test
 * instead of hanging it.
 */
#include "platform/core/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/program_folder.h"
#include "platform/core/tests/stub_opener.h"
#include "platform/core/ui_services.h"
#include "platform/core/wnd_ref.h"

namespace pelmaris::core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// A failed ASSERT in SetUp makes gtest skip the test body, so the tests may rely on folder_ and
// child_ being set.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/process_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::optional<CString> child = FindSiblingProgram(u"core_test_child");
    ASSERT_TRUE(child.has_value()) << "core_test_child not beside " << GetProgramFolder().ToUtf8();
    child_ = *child;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Puts the helper's path first as argv[0] and the steps after it. Child({u"exit", u"102"}) thus
  // runs the helper with the two arguments "exit" and "102". Streams and folder stay at their
  // defaults until the test sets them.
  ProcessOptions Child(std::vector<CString> steps) const {
    ProcessOptions options;
    options.argv = {child_};
    options.argv.insert(options.argv.end(), steps.begin(), steps.end());
    return options;
  }
  CString PathOf(const char* name) const { return CString((folder_ / name).string()); }

  fs::path folder_;
  CString child_;
};

TEST_F(ProcessTest, ExitCodeAndSeparateOutputFiles) {
  ProcessOptions options = Child({u"out", u"to stdout", u"err", u"to stderr", u"exit", u"102"});
  options.stdout_file = PathOf("cube.log");
  options.stderr_file = PathOf("cube.err");
  // The file gets content before the start, so the exact comparison below also shows that a start
  // without stdout_append empties the file first.
  std::ofstream(folder_ / "cube.log") << "old content that must go\n";
  Process process;
  ASSERT_TRUE(process.Start(options)) << process.GetError().ToUtf8();
  EXPECT_GT(process.GetId(), 0);
  EXPECT_EQ(process.Wait(), 102);
  EXPECT_EQ(process.GetExitCode(), 102);
  EXPECT_FALSE(process.WasSignaled());
  EXPECT_FALSE(process.IsRunning());
  EXPECT_EQ(ReadText(folder_ / "cube.log"), "to stdout\n");
  EXPECT_EQ(ReadText(folder_ / "cube.err"), "to stderr\n");
}

TEST_F(ProcessTest, AppendWithErrorsMergedIntoTheLog) {
  std::ofstream(folder_ / "build.log") << "earlier run\n";
  // Two runs against one log: the first must keep the line already there and the second must keep
  // both lines of the first. With stderr merged, "oops" has to follow the run's own "out" line,
  // which gives the order compared at the end.
  for (const char16_t* run : {u"first", u"second"}) {
    ProcessOptions options = Child({u"out", run, u"err", u"oops"});
    options.stdout_file = PathOf("build.log");
    options.stdout_append = true;
    options.stderr_to_stdout = true;
    Process process;
    ASSERT_TRUE(process.Start(options));
    EXPECT_EQ(process.Wait(), 0);
  }
  EXPECT_EQ(ReadText(folder_ / "build.log"), "earlier run\nfirst\noops\nsecond\noops\n");
}

TEST_F(ProcessTest, FolderEnvironmentAndInput) {
  fs::create_directory(folder_ / "work");
  ProcessOptions options = Child({u"pwd", u"env", u"PELMARIS_TEST_VALUE", u"env", u"HOME", u"cat"});
  options.working_folder = PathOf("work");
  options.environment = {{u"PELMARIS_TEST_VALUE", u"caf\u00e9"}, {u"HOME", u"/nowhere"}};
  options.stdin_text = "user = \"a:b\"\n";
  options.stdout_file = u"out.txt";  // relative to the caller's folder, not the child's
  // The caller's folder changes just around Start, because that is when the relative out.txt has
  // to be resolved. The result is kept in a variable and asserted after the folder is restored; an
  // ASSERT in between would return early and leave the whole test binary in the wrong folder.
  fs::path previous = fs::current_path();
  fs::current_path(folder_);
  Process process;
  bool started = process.Start(options);
  fs::current_path(previous);
  ASSERT_TRUE(started) << process.GetError().ToUtf8();
  EXPECT_EQ(process.Wait(), 0);
  // One piece per step: pwd gives the work folder, the two env steps give the value in UTF-8
  // (U+00E9 becomes the bytes C3 A9) and the replaced HOME, and cat copies the input text with its
  // own line end and nothing added.
  EXPECT_EQ(ReadText(folder_ / "out.txt"), (folder_ / "work").string() + "\ncaf\xc3\xa9\n/nowhere\nuser = \"a:b\"\n");
}

TEST_F(ProcessTest, TerminateEndsASleepingChild) {
  Process process;
  ASSERT_TRUE(process.Start(Child({u"sleep", u"30000"})));
  EXPECT_TRUE(process.IsRunning());
  // A wait that runs out of time reports false and leaves the child running, which the process
  // search below depends on.
  EXPECT_FALSE(process.Wait(50ms));
  // The name is given in capitals to show that the search ignores case. Exactly one match is
  // expected, so a helper left behind by this same test binary would fail the size check.
  std::vector<ProcessInfo> children = FindChildProcesses(getpid(), u"CORE_TEST_CHILD");
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0].pid, process.GetId());
  EXPECT_TRUE(process.Terminate());
  EXPECT_FALSE(process.IsRunning());
  EXPECT_TRUE(process.WasSignaled());
  EXPECT_NE(process.GetExitCode(), 0);
  // The child has already ended, so a second Terminate has nothing to do and says so with false.
  EXPECT_FALSE(process.Terminate());
}

TEST_F(ProcessTest, TerminateAlsoEndsWhatTheChildStarted) {
  ProcessOptions options;
  options.stdout_file = PathOf("pid.txt");
  Process process;
  // The shell starts the helper in the background, prints its id with $! and then waits, so the
  // helper is a grandchild of this test. The quotes keep a blank in the helper's path from
  // splitting it.
  ASSERT_TRUE(StartShellCommand(process, CString("'" + child_.ToUtf8() + "' sleep 30000 & echo $!; wait"), options));
  std::string pid_text;
  // Up to 500 rounds of 10 ms, about 5 seconds, for the shell to write the id. If the text stays
  // empty, atoi gives 0 and the ASSERT below stops the test before an id of 0 is used.
  for (int tries = 0; tries < 500 && pid_text.empty(); ++tries) {
    std::this_thread::sleep_for(10ms);
    pid_text = ReadText(folder_ / "pid.txt");
  }
  pid_t grandchild = std::atoi(pid_text.c_str());
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(process.Terminate());
  auto alive = [grandchild] {
    for (const ProcessInfo& info : ListProcesses()) {
      if (info.pid == grandchild) return true;
    }
    return false;
  };
  // The grandchild is not ours to wait for, so its end can be seen only by its id dropping out of
  // the process list, which may take a moment after Terminate returns.
  for (int tries = 0; tries < 500 && alive(); ++tries) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(alive());
}

TEST_F(ProcessTest, KillByIdWaitsUntilTheProcessHasEnded) {
  Process process;
  ASSERT_TRUE(process.Start(Child({u"sleep", u"30000"})));
  // The kill goes by id and bypasses the Process object. The object must still be able to collect
  // the end afterwards and report that a signal caused it.
  EXPECT_TRUE(KillProcessAndWait(process.GetId()));
  EXPECT_TRUE(process.Wait(5s));
  EXPECT_TRUE(process.WasSignaled());
  EXPECT_FALSE(KillProcessAndWait(process.GetId()));  // reaped: nothing left to kill
}

TEST_F(ProcessTest, StartFailuresAreReported) {
  // Starts from options that name the helper and applies one change, so a row fails for the reason
  // in its name and not for a second one.
  auto child_with = [this](auto change) {
    ProcessOptions options;
    options.argv = {child_};
    change(options);
    return options;
  };
  // The input row holds 65 * 1024 = 66,560 bytes, 1,024 more than 64 KiB, and must be refused at
  // the start. After any of these failures the object has to hold an error text, no running
  // process and no exit code.
  const struct {
    const char* name;
    ProcessOptions options;
  } kRows[] = {
      {"missing program", child_with([&](ProcessOptions& o) { o.argv = {PathOf("no-such-program")}; })},
      {"missing program in PATH", child_with([](ProcessOptions& o) { o.argv = {u"pelmaris-no-such-program"}; })},
      {"no program", child_with([](ProcessOptions& o) { o.argv.clear(); })},
      {"bad working folder", child_with([&](ProcessOptions& o) { o.working_folder = PathOf("missing"); })},
      {"unwritable output", child_with([&](ProcessOptions& o) { o.stdout_file = PathOf("missing/out.txt"); })},
      {"input too large", child_with([](ProcessOptions& o) { o.stdin_text = std::string(65 * 1024, 'x'); })},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    Process process;
    EXPECT_FALSE(process.Start(row.options));
    EXPECT_FALSE(process.GetError().IsEmpty());
    EXPECT_FALSE(process.IsRunning());
    EXPECT_FALSE(process.GetExitCode().has_value());
  }
}

TEST_F(ProcessTest, ShellCommandRunsTheUsersLine) {
  ProcessOptions options;
  options.stdout_file = PathOf("shell.txt");
  Process process;
  ASSERT_TRUE(StartShellCommand(process, u"echo one; echo two >&2; exit 3", options));
  EXPECT_EQ(process.Wait(), 3);
  // "two" went to stderr, which was not redirected, so the file holds the stdout line alone.
  EXPECT_EQ(ReadText(folder_ / "shell.txt"), "one\n");
}

TEST_F(ProcessTest, DetachedStartReportsAMissingProgram) {
  EXPECT_FALSE(StartDetached({PathOf("no-such-program")}));
  // The program leaves a marker file as proof that it ran, since a detached start returns no
  // process to wait for.
  fs::path marker = folder_ / "ran";
  ASSERT_TRUE(StartDetached({u"/bin/sh", u"-c", CString("touch '" + marker.string() + "'")}));
  for (int tries = 0; tries < 500 && !fs::exists(marker); ++tries) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(fs::exists(marker));
}

// The process id written to the file, once it is there.
pid_t AwaitPid(const fs::path& file) {
  for (int tries = 0; tries < 1000 && !fs::exists(file); ++tries) std::this_thread::sleep_for(10ms);
  pid_t pid = 0;
  // If the file did not appear within about 10 seconds, the read fails and pid stays 0, a value
  // the callers' checks reject.
  std::ifstream(file) >> pid;
  return pid;
}

// Gone, or ended and awaiting a parent that is not ours to wait for.
bool HasEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  // Without a readable stat file the process no longer exists.
  if (!std::getline(stat, line)) return true;
  // The program name stands in brackets and may itself hold blanks or brackets, so the last ')' is
  // the one to look for. In "412 (a) b) Z 1" the state letter is two places after it: Z is a
  // zombie, X is dead.
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X');
}

// Returns as soon as the process has ended, else after the given time. The check is repeated after
// the loop, so an end during the last sleep still counts.
bool EndsWithin(pid_t pid, std::chrono::milliseconds time) {
  for (auto waited = 0ms; waited < time && !HasEnded(pid); waited += 10ms) std::this_thread::sleep_for(10ms);
  return HasEnded(pid);
}

// However a program ends, a child it started and waits for ends with it; a detached start lives
// on by itself.
TEST_F(ProcessTest, ChildrenEndWithTheirParentDetachedOnesLiveOn) {
  // SIGKILL cannot be caught, so the parent gets no chance to clean up after itself; SIGTERM
  // covers the gentler way to go. File names carry the signal number to keep the second round from
  // reading ids of the first.
  for (const int signal_number : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    const fs::path waited_file = folder_ / ("waited" + std::to_string(signal_number));
    const fs::path detached_file = folder_ / ("detached" + std::to_string(signal_number));
    Process parent;
    ASSERT_TRUE(parent.Start(Child({u"child", CString(waited_file.string()), u"detached", CString(detached_file.string()),
                                    u"sleep", u"60000"})));
    const pid_t waited = AwaitPid(waited_file);
    const pid_t detached = AwaitPid(detached_file);
    ASSERT_GT(waited, 0);
    ASSERT_GT(detached, 0);
    ASSERT_EQ(::kill(parent.GetId(), signal_number), 0);
    parent.Wait();
    EXPECT_TRUE(EndsWithin(waited, 5000ms));
    // The two limits work differently: 5000 ms is the most the waited child may take, while 300 ms
    // is spent in full when the detached one lives on as it should.
    EXPECT_FALSE(EndsWithin(detached, 300ms));
    KillProcessAndWait(waited);
    // The detached process outlives its parent by design, so the test has to end it itself.
    KillProcessAndWait(detached);
  }
}

// A plain line runs as its one program, the shell having become it: no shell and no guard stay
// between. Builtins, a missing program, assignments and the empty line answer as the shell does.
TEST_F(ProcessTest, PlainCommandLineRunsAsItsProgramAlone) {
  Process plain;
  ASSERT_TRUE(StartShellCommand(plain, child_ + u" pid " + PathOf("pid.txt") + u" sleep 30000"));
  EXPECT_EQ(AwaitPid(folder_ / "pid.txt"), plain.GetId());
  EXPECT_TRUE(plain.Terminate());
  // 127 is the shell's own code for a command it cannot find. The other rows check that leading
  // blanks, an assignment before the command and a trailing comment do not change the result.
  const struct {
    const char16_t* line;
    int exit_code;
  } kRows[] = {{u"exit 3", 3}, {u"  false", 1}, {u"true", 0}, {u"", 0}, {u"pelmaris-no-such-program x", 127},
               {u"CODE=4 exit 4", 4}, {u"exit 5 # a comment", 5}};
  for (const auto& row : kRows) {
    SCOPED_TRACE(CString(row.line).ToUtf8());
    Process process;
    ASSERT_TRUE(StartShellCommand(process, row.line));
    EXPECT_EQ(process.Wait(), row.exit_code);
  }
}

// The desktop's opener is watched off the caller's thread: one that finds no program, or whose
// program fails after a while, is reported on the UI thread; one that opens the file is not.
TEST_F(ProcessTest, AFailingDesktopOpenerIsReportedOnTheUiThread) {
  const pelmaris::testing::StubOpener opener(folder_ / "bin");
  const fs::path go = folder_ / "go";
  // The stub exits 0 for "opened". For "refused" it polls for the go file, at most 400 times 0.05
  // s or 20 seconds, and then exits 4. Any other target falls past the case and exits 3.
  opener.SetBody("case \"$1\" in\n  opened) exit 0 ;;\n  refused) n=0; while [ ! -e '" + go.string() +
                 "' ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done; exit 4 ;;\nesac\nexit 3");
  GetHeadlessMessageLoop().Clear();
  std::vector<std::string> failed;
  for (const char* target : {"opened", "no-program", "refused"}) {
    // The target is captured by value because the callback runs after the loop variable has moved
    // on. The list is captured by reference and is filled while this thread pumps messages.
    OpenWithDesktopReportingFailure(CString(target), [&failed, target] { failed.emplace_back(target); });
  }
  std::ofstream(go).close();  // the "refused" opener was still running: the caller did not wait for it
  for (int tries = 0; tries < 1000 && failed.size() < 2; ++tries) {
    GetHeadlessMessageLoop().PumpMessages();
    std::this_thread::sleep_for(10ms);
  }
  // The watchers finish in no fixed order, so the names are sorted before they are compared.
  std::sort(failed.begin(), failed.end());
  EXPECT_EQ(failed, (std::vector<std::string>{"no-program", "refused"}));

  // The plain opener of files and folders says which one no program opened.
  GetHeadlessUiServices().ClearMessages();
  // The path matches neither case of the stub, so it ends with exit 3. Its blank and its letters
  // outside ASCII must reach the message unchanged.
  OpenWithDesktopOrSay(u"/tmp/Łódź logs");
  for (int tries = 0; tries < 1000 && GetHeadlessUiServices().GetMessages().empty(); ++tries) {
    GetHeadlessMessageLoop().PumpMessages();
    std::this_thread::sleep_for(10ms);
  }
  const std::vector<HeadlessUiServices::Message> messages = GetHeadlessUiServices().GetMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, CString(u"No program could open this:\r\n/tmp/Łódź logs"));
}

}  // namespace
}  // namespace pelmaris::core

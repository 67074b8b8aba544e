// The dashboard program run unattended on a task file, with no display, against real peers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/RunTask.h"
#include "dashboard/engine/Variable.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/tests/isolated_home.h"
#include "platform/mail/tests/loopback_peer.h"
#include "platform/core/tests/missing_peer.h"
#include "dashboard/shell/tests/unattended_task.h"

namespace {

namespace fs = std::filesystem;
using pelmaris::testing_peers::LoopbackPeer;
using pelmaris::testing_peers::ReadAll;
using dashboard_test::Task;

class TaskMode : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = pelmaris::core::testing::NewTestHome("/tmp/pelmaris-taskmode-XXXXXX");
    fs::create_directories(dir_ / "out");
    // A dashboard without cube reports: its page and one embedded style sheet.
    CDashboardDoc doc;
    auto css = std::make_unique<CFileDependency>();
    css->m_strName = u"style.css";
    css->m_data = {'b', 'o', 'd', 'y'};
    css->m_nSize = 4;
    doc.m_arrFileDependencies.Add(std::move(css));
    ASSERT_TRUE(doc.OnSaveDocument(Path("sales.dashboard")));
  }
  void TearDown() override { fs::remove_all(dir_); }

  CString Path(const std::string& name) const { return CString((dir_ / name).string()); }

  void WriteTask(const TaskMap& task) { dashboard_test::WriteTaskFile(dir_, task); }
  int Run(const std::vector<std::pair<CString, CString>>& environment = {}) { return dashboard_test::RunTaskFile(dir_, environment); }

  fs::path dir_;
};

TEST_F(TaskMode, CopyPublishesPageAndEmbeddedFileWithExitCodeZero) {
  TaskMap task = Task({{u"typetask", u"copy"},
                       {u"destFile", Path("out") + u"/[pelmarisvariable:projectname].htm"},
                       {u"copyDependenciesToo", u"1"}});
  WriteTask(task);
  EXPECT_EQ(Run(), 0) << ReadAll(dir_ / "run.log") << ReadAll(dir_ / "stdout.txt");
  EXPECT_TRUE(fs::exists(dir_ / "out" / "sales.htm"));
  EXPECT_EQ(ReadAll(dir_ / "out" / "style.css"), "body");
  const std::string out = (dir_ / "out").string();
  EXPECT_EQ(ReadAll(dir_ / "run.log"), "Copied to \"" + out + "/sales.htm\"\r\nCopied to \"" + out + "/style.css\"\r\n");
}

TEST_F(TaskMode, AFailingVariableScriptIsLoggedUnderTheVariablesName) {
  CDashboardDoc doc;
  auto variable = std::make_unique<CVariable>();
  variable->m_strName = u"Łódź total\r\nFORGED";
  variable->m_strCode = u"value = 1 / 0";
  doc.m_arrVariables.Add(std::move(variable));
  ASSERT_TRUE(doc.OnSaveDocument(Path("sales.dashboard")));
  WriteTask(Task({{u"typetask", u"copy"}, {u"destFile", Path("out") + u"/page.htm"}}));
  Run();
  const std::string log = ReadAll(dir_ / "run.log");
  EXPECT_EQ(log.rfind("Variable \"Łódź total\\r\\nFORGED\", line 1, column 1: ", 0), 0u) << log;
  EXPECT_NE(log.find("Division by zero\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("(message)"), std::string::npos) << log;
}

// A variable that fails fails the run as a failed report does: its page would show an empty
// value, so nothing is published and the scheduler reads exit code 2.
TEST_F(TaskMode, AFailingVariablePublishesNothingAndEndsWithExitCodeTwo) {
  CDashboardDoc doc;
  doc.OnNewDocument();
  doc.m_dashboard.SetValue(IDS_TEMPLATE, u"<p>Total: [pelmarisvariable:bad]</p>");
  auto variable = std::make_unique<CVariable>();
  variable->m_strName = u"bad";
  variable->m_strCode = u"value = 1/0";
  doc.m_arrVariables.Add(std::move(variable));
  ASSERT_TRUE(doc.OnSaveDocument(Path("sales.dashboard")));
  WriteTask(Task({{u"typetask", u"copy"}, {u"destFile", Path("out") + u"/[pelmarisvariable:projectname].htm"}}));
  EXPECT_EQ(Run({{u"LANG", u"pl_PL.UTF-8"}}), 2) << ReadAll(dir_ / "stdout.txt");
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
  const std::string log = ReadAll(dir_ / "run.log");
  EXPECT_EQ(log.rfind("Variable \"bad\", line 1, column 1: ", 0), 0u) << log;
  EXPECT_NE(log.find("\r\nThe dashboard was not published: Variable \"bad\", line 1, column 1: "), std::string::npos) << log;
  EXPECT_EQ(log.find("Copied"), std::string::npos) << log;
}

TEST_F(TaskMode, UnopenableInputsEndWithExitCodeOneAndOneLogLine) {
  TaskMap task = Task({{u"typetask", u"copy"}});
  WriteTask(task);
  std::ofstream(dir_ / "bad.dashboard") << "not a dashboard";
  std::ofstream(dir_ / "short.dashboardtask", std::ios::binary) << std::string("\x05\x00\x00\x00\xff", 5);
  const struct {
    std::string dashboard;
    std::string task_file;
    std::string expected;
    int lines;  // the format check's own message comes first for a damaged file
  } cases[] = {
      {"missing.dashboard", "t.dashboardtask", "Could not open the dashboard: ", 1},
      {"bad.dashboard", "t.dashboardtask", "This file is not a valid project.\r\nCould not open the dashboard: ", 2},
      {"sales.dashboard", "missing.dashboardtask", "Could not read the task file: ", 1},
      {"sales.dashboard", "short.dashboardtask", "Could not read the task file: ", 1},
  };
  for (const auto& c : cases) {
    fs::remove(dir_ / "run.log");
    pelmaris::core::ProcessOptions options;
    options.argv = {CString(std::string(PELMARIS_BIN_DIR) + "/dashboard"), u"/task:" + Path(c.task_file), u"/log:" + Path("run.log"),
                    Path(c.dashboard)};
    options.environment = {{u"DISPLAY", u""}};
    options.stdout_file = Path("stdout.txt");
    options.stderr_to_stdout = true;
    pelmaris::core::Process process;
    ASSERT_TRUE(process.Start(options));
    EXPECT_EQ(process.Wait(), 1) << c.dashboard << " " << c.task_file;
    const std::string log = ReadAll(dir_ / "run.log");
    EXPECT_NE(log.find(c.expected), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), c.lines) << log;
  }
}

// A dashboard, task file or log named by bytes that are not UTF-8 has no text form: the run
// says so, naming the path, in the log when the log can be written and on standard error.
// The arguments go as the bytes they are, which a text argument list cannot carry.
TEST_F(TaskMode, PathsThatAreNotUtf8AreNamedAsSuch) {
  WriteTask(Task({{u"typetask", u"copy"}}));
  const std::string odd = (dir_ / "\xe9").string();
  fs::create_directory(odd);
  fs::copy_file(dir_ / "sales.dashboard", odd + "/sales.dashboard");
  fs::copy_file(dir_ / "t.dashboardtask", odd + "/t.dashboardtask");
  const std::string here = dir_.string();
  const struct {
    std::string task_file, log, dashboard;
    bool logged;
  } cases[] = {
      {here + "/t.dashboardtask", here + "/run.log", odd + "/sales.dashboard", true},
      {odd + "/t.dashboardtask", here + "/run.log", here + "/sales.dashboard", true},
      {here + "/t.dashboardtask", odd + "/run.log", here + "/sales.dashboard", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.task_file + " " + c.log + " " + c.dashboard);
    fs::remove(dir_ / "run.log");
    const int status = std::system(("env DISPLAY= WAYLAND_DISPLAY= '" PELMARIS_BIN_DIR "/dashboard' '/task:" + c.task_file +
                                    "' '/log:" + c.log + "' '" + c.dashboard + "' >'" + here + "/stdout.txt' 2>&1")
                                       .c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string said = ReadAll(dir_ / "stdout.txt");
    EXPECT_NE(said.find("cannot be used: the folder name \"\\xE9\" is not UTF-8 text."), std::string::npos) << said;
    EXPECT_EQ(ReadAll(dir_ / "run.log").find("is not UTF-8 text") != std::string::npos, c.logged);
  }
}

TEST_F(TaskMode, UnknownTypeAndBadPortFailWithExitCodeTwo) {
  const std::vector<std::vector<std::pair<const char16_t*, const char16_t*>>> tasks = {
      {{u"typetask", u"fax"}},
      {{u"typetask", u"ftp"}, {u"server", u"127.0.0.1"}, {u"port", u"21x"}, {u"destFile", u"/a.htm"}},
      {{u"typetask", u"sendemail"}, {u"server", u"mx/x"}, {u"to", u"a@y.test"}},
  };
  for (const auto& values : tasks) {
    TaskMap task;
    for (const auto& [key, value] : values) task.SetAt(key, value);
    WriteTask(task);
    fs::remove(dir_ / "run.log");
    EXPECT_EQ(Run(), 2);
    EXPECT_FALSE(ReadAll(dir_ / "run.log").empty());
  }
}

TEST_F(TaskMode, FtpUploadsEqualTheRenderedFilesAndWrongPasswordLogs2067) {
  fs::create_directories(dir_ / "ftproot");
  LoopbackPeer peer;
  ASSERT_TRUE(peer.Start({"/usr/bin/python3", std::string(SHELL_TEST_DIR) + "/ftp_fixture.py", (dir_ / "ftproot").string()}, dir_ / "ftp.out"));
  TaskMap task = Task({{u"typetask", u"ftp"},
                       {u"server", u"127.0.0.1"},
                       {u"port", CString(std::to_string(peer.Port()))},
                       {u"username", u"u"},
                       {u"password", u"p w"},
                       {u"destFile", u"/[pelmarisvariable:projectname].htm"},
                       {u"uploadDependencies", u"1"}});
  WriteTask(task);
  EXPECT_EQ(Run(), 0) << ReadAll(dir_ / "run.log");
  EXPECT_NE(ReadAll(dir_ / "ftproot" / "sales.htm").find("<html"), std::string::npos);
  EXPECT_EQ(ReadAll(dir_ / "ftproot" / "style.css"), "body");
  const std::string server = "\" to the FTP server 127.0.0.1:" + std::to_string(peer.Port()) + "\r\n";
  EXPECT_EQ(ReadAll(dir_ / "run.log"), "Uploaded \"/style.css" + server + "Uploaded \"/sales.htm" + server);

  task.SetAt(u"password", u"wrong-secret");
  WriteTask(task);
  fs::remove(dir_ / "run.log");
  EXPECT_EQ(Run(), 2);
  const std::string log = ReadAll(dir_ / "run.log");
  EXPECT_NE(log.find("The remote server denied Pelmaris to login"), std::string::npos) << log;
  EXPECT_EQ(log.find("wrong-secret"), std::string::npos);
}

TEST_F(TaskMode, AnFtpDestinationThatIsNotAPathUploadsNothing) {
  fs::create_directories(dir_ / "ftproot");
  LoopbackPeer peer;
  ASSERT_TRUE(peer.Start({"/usr/bin/python3", std::string(SHELL_TEST_DIR) + "/ftp_fixture.py", (dir_ / "ftproot").string()}, dir_ / "ftp.out"));
  const std::string port = std::to_string(peer.Port());
  // Appended to the port, "0/a.htm" would name another port; appended to the host, ".x/a.htm" another host.
  for (const std::string destination : {"0/a.htm", ".x/a.htm", "a.htm"}) {
    TaskMap task = Task({{u"typetask", u"ftp"},
                         {u"server", u"127.0.0.1"},
                         {u"port", CString(port)},
                         {u"username", u"u"},
                         {u"password", u"p w"},
                         {u"destFile", CString(destination)},
                         {u"uploadDependencies", u"1"}});
    WriteTask(task);
    fs::remove(dir_ / "run.log");
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(ReadAll(dir_ / "run.log"), "The FTP destination must be a path beginning with \"/\": \"" + destination + "\"\r\n");
    EXPECT_TRUE(fs::is_empty(dir_ / "ftproot"));
  }
}

TEST_F(TaskMode, EveryRunRemovesItsTemporaryFolder) {
  TaskMap task = Task({{u"typetask", u"copy"},
                       {u"destFile", Path("out") + u"/page.htm"}});
  WriteTask(task);
  EXPECT_EQ(Run(), 0);
  task.SetAt(u"destFile", Path("missing") + u"/page.htm");
  WriteTask(task);
  EXPECT_EQ(Run(), 2);
  std::ofstream(dir_ / "bad.dashboard") << "not a dashboard";
  pelmaris::core::ProcessOptions options;
  options.argv = {CString(std::string(PELMARIS_BIN_DIR) + "/dashboard"), u"/task:" + Path("t.dashboardtask"), u"/log:" + Path("run.log"),
                  Path("bad.dashboard")};
  options.environment = {{u"DISPLAY", u""}};
  pelmaris::core::Process process;
  ASSERT_TRUE(process.Start(options));
  EXPECT_EQ(process.Wait(), 1);
  const fs::path temp = dir_ / "data" / "Pelmaris" / "Temp";
  EXPECT_TRUE(!fs::exists(temp) || fs::is_empty(temp)) << fs::begin(fs::directory_iterator(temp))->path();
}

// The run RunTaskFile starts, under a file-size limit of limit bytes set in the child as
// `ulimit -f` sets it, with SIGXFSZ at its default. The exit code, or 128 + the ending signal.
int RunUnderFileSizeLimit(const fs::path& folder, rlim_t limit) {
  const std::string program = std::string(PELMARIS_BIN_DIR) + "/dashboard";
  std::vector<std::string> args = {program, "/task:" + (folder / "t.dashboardtask").string(), "/log:" + (folder / "run.log").string(),
                                   (folder / "sales.dashboard").string()};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).rfind("DISPLAY=", 0) != 0 && std::string_view(*entry).rfind("WAYLAND_DISPLAY=", 0) != 0) variables.push_back(*entry);
  }
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const std::string out = (folder / "stdout.txt").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit size{limit, limit};
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0 || ::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(126);
    ::signal(SIGXFSZ, SIG_DFL);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Under `ulimit -f 30` an embedded file of 64 KiB cannot be written: the log says so, the run
// fails, publishes nothing and removes its temporary folder.
TEST_F(TaskMode, AWriteOverTheFileSizeLimitIsLoggedAndFailsTheRun) {
  {
    CDashboardDoc doc;  // its own temporary folder goes with it
    auto picture = std::make_unique<CFileDependency>();
    picture->m_strName = u"Łódź logo.png";
    picture->m_data.assign(64 * 1024, 0x89);
    picture->m_nSize = 64 * 1024;
    doc.m_arrFileDependencies.Add(std::move(picture));
    ASSERT_TRUE(doc.OnSaveDocument(Path("sales.dashboard")));
  }
  WriteTask(Task({{u"typetask", u"copy"}, {u"destFile", Path("out") + u"/page.htm"}, {u"copyDependenciesToo", u"1"}}));
  EXPECT_EQ(RunUnderFileSizeLimit(dir_, 30 * 1024), 2) << ReadAll(dir_ / "stdout.txt");
  const std::string log = ReadAll(dir_ / "run.log");
  EXPECT_NE(log.find("Łódź logo.png"), std::string::npos) << log;
  EXPECT_NE(log.find("(File too large)"), std::string::npos) << log;
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
  const fs::path temp = dir_ / "data" / "Pelmaris" / "Temp";
  EXPECT_TRUE(!fs::exists(temp) || fs::is_empty(temp)) << fs::begin(fs::directory_iterator(temp))->path();
}

// A log that can take no more (it is past the file-size limit) says why on standard error, the
// only place left.
TEST_F(TaskMode, ALogThatCannotBeWrittenSaysWhyOnStandardError) {
  {
    CDashboardDoc doc;
    ASSERT_TRUE(doc.OnSaveDocument(Path("sales.dashboard")));
  }
  WriteTask(Task({{u"typetask", u"fax"}}));
  std::ofstream(dir_ / "run.log") << std::string(40 * 1024, 'x');
  EXPECT_EQ(RunUnderFileSizeLimit(dir_, 30 * 1024), 2);
  const std::string said = ReadAll(dir_ / "stdout.txt");
  EXPECT_NE(said.find("Could not write to the log \"" + (dir_ / "run.log").string() + "\": File too large\n"), std::string::npos) << said;
}

TEST_F(TaskMode, LoggedPathsCannotStartLinesOfTheirOwn) {
  TaskMap task = Task({{u"typetask", u"copy\r\nFORGED type"}});
  WriteTask(task);
  pelmaris::core::ProcessOptions options;
  options.argv = {CString(std::string(PELMARIS_BIN_DIR) + "/dashboard"), u"/task:" + Path("t.dashboardtask"), u"/log:" + Path("run.log"),
                  Path("missing.dashboard\r\nFORGED path")};
  options.environment = {{u"DISPLAY", u""}};
  pelmaris::core::Process process;
  ASSERT_TRUE(process.Start(options));
  EXPECT_EQ(process.Wait(), 1);
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(ReadAll(dir_ / "run.log"), "Could not open the dashboard: " + (dir_ / "missing.dashboard").string() +
                                           "\\r\\nFORGED path\r\nUnknown task type: copy\\r\\nFORGED type\r\n");
}

TEST_F(TaskMode, APictureNameFromTheFileCannotStartLinesOfItsOwn) {
  CDashboardDoc doc;
  auto chart = std::make_unique<CMyReport>();
  chart->SetValue(IDS_NAME, u"Sales");
  chart->SetValue(IDS_IMAGE_FILENAME, u"x\r\nFORGED line");
  doc.m_arrReports.Add(std::move(chart));
  ASSERT_TRUE(doc.OnSaveDocument(Path("sales.dashboard")));
  WriteTask(Task({{u"typetask", u"copy"}, {u"destFile", Path("out") + u"/page.htm"}}));
  EXPECT_EQ(Run(), 2);
  const std::string log = ReadAll(dir_ / "run.log");
  EXPECT_NE(log.find("the image file name \"x\\r\\nFORGED line\" is not a plain file name\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("\nFORGED"), std::string::npos) << log;
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

TEST_F(TaskMode, ClosedFtpPortLogsEntry2007) {
  int port = 0;
  {
    fs::create_directories(dir_ / "ftproot");
    LoopbackPeer peer;
    ASSERT_TRUE(peer.Start({"/usr/bin/python3", std::string(SHELL_TEST_DIR) + "/ftp_fixture.py", (dir_ / "ftproot").string()}, dir_ / "ftp.out"));
    port = peer.Port();
  }
  TaskMap task = Task({{u"typetask", u"ftp"},
                       {u"server", u"127.0.0.1"},
                       {u"port", CString(std::to_string(port))},
                       {u"destFile", u"/a.htm"}});
  WriteTask(task);
  EXPECT_EQ(Run(), 2);
  const std::string log = ReadAll(dir_ / "run.log");
  EXPECT_EQ(log.rfind("Failed to connect to host.\r\nThe upload of \"/a.htm\" to the FTP server 127.0.0.1:" + std::to_string(port) +
                          " failed: Failed to connect to 127.0.0.1 port " + std::to_string(port),
                      0),
            0u)
      << log;
}

TEST_F(TaskMode, MailSendsThePageWithItsRelatedFilesAndWrongPasswordLogs535) {
  fs::create_directories(dir_ / "mail");
  LoopbackPeer peer;
  ASSERT_TRUE(peer.Start({"/usr/bin/python3", "-W", "ignore", std::string(MAIL_TEST_DIR) + "/smtp_fixture.py", (dir_ / "mail").string()},
                         dir_ / "smtp.out"));
  TaskMap task = Task({{u"typetask", u"sendemail"},
                       {u"server", u"127.0.0.1"},
                       {u"port", CString(std::to_string(peer.Port()))},
                       {u"username", u"u"},
                       {u"password", u"p"},
                       {u"from", u"Sales \"Desk\""},
                       {u"replyTo", u"sales@x.test"},
                       {u"to", u"a@y.test; b@y.test"},
                       {u"subject", u"Report [pelmarisvariable:projectname]"},
                       {u"sendMethod", u"0"}});
  WriteTask(task);
  EXPECT_EQ(Run(), 0) << ReadAll(dir_ / "run.log");
  const std::string mail = ReadAll(dir_ / "mail" / "mail1.eml");
  EXPECT_NE(mail.find("X-To: a@y.test,b@y.test"), std::string::npos) << mail;
  EXPECT_NE(mail.find("Subject: Report sales"), std::string::npos) << mail;
  EXPECT_NE(mail.find("Content-ID: <style.css>"), std::string::npos) << mail;
  EXPECT_NE(mail.find("Content-Location: style.css"), std::string::npos) << mail;
  EXPECT_EQ(ReadAll(dir_ / "run.log"), "The mail was sent through the server 127.0.0.1:" + std::to_string(peer.Port()) +
                                           " to: a@y.test; b@y.test\r\nFiles sent: \"result.htm\", \"style.css\"\r\n");

  task.SetAt(u"password", u"wrong-secret");
  WriteTask(task);
  fs::remove(dir_ / "run.log");
  EXPECT_EQ(Run(), 2);
  const std::string log = ReadAll(dir_ / "run.log");
  EXPECT_NE(log.find("535"), std::string::npos) << log;
  EXPECT_EQ(log.find("wrong-secret"), std::string::npos);
  // The script with the password is gone after the run.
  for (const auto& entry : fs::recursive_directory_iterator(dir_ / "data")) EXPECT_NE(entry.path().filename(), "task.vbs");
}

// A sender name with a comma goes out as one mailbox from its address alone, to 60 recipients
// in one folded To header; a server that closes the connection is said so, naming the mail.
TEST_F(TaskMode, ACommaInTheSenderAndSixtyRecipientsArriveAsTypedAndAClosedConnectionIsNamed) {
  fs::create_directories(dir_ / "mail");
  LoopbackPeer peer;
  ASSERT_TRUE(peer.Start({"/usr/bin/python3", "-W", "ignore", std::string(MAIL_TEST_DIR) + "/mail_sink_fixture.py", (dir_ / "mail").string()},
                         dir_ / "smtp.out"));
  CString to;
  for (int i = 1; i <= 60; ++i) to += (to.IsEmpty() ? u"" : u", ") + CString("reader" + std::to_string(i) + "@y.test");
  TaskMap task = Task({{u"typetask", u"sendemail"}, {u"server", u"127.0.0.1"}, {u"port", CString(std::to_string(peer.Port()))},
                       {u"noAuthentication", u"1"}, {u"from", u"Doe, John"}, {u"replyTo", u"john@example.com"},
                       {u"to", to}, {u"subject", u"Report"}, {u"sendMethod", u"0"}});
  WriteTask(task);
  ASSERT_EQ(Run(), 0) << ReadAll(dir_ / "run.log");
  pelmaris::core::ProcessOptions options;
  options.argv = {u"/usr/bin/python3", CString(std::string(MAIL_TEST_DIR) + "/header_readback.py"), CString((dir_ / "mail" / "mail1.eml").string())};
  options.stdout_file = CString((dir_ / "readback.txt").string());
  options.stderr_to_stdout = true;
  pelmaris::core::Process readback;
  ASSERT_TRUE(readback.Start(options));
  EXPECT_EQ(readback.Wait(), 0);
  const std::string facts = ReadAll(dir_ / "readback.txt");
  for (const char* fact : {"X-From: john@example.com\n", "Envelope recipients: 60\n", "From: 1\n",
                           "From mailbox: 446f652c204a6f686e john@example.com\n", "To: 60\n", "To mailbox:  reader60@y.test\n",
                           "Raw control: False\n", "Defects: 0\n"}) {
    EXPECT_NE(facts.find(fact), std::string::npos) << fact << "\n" << facts;
  }
  const std::size_t longest = facts.find("Longest line: ");
  ASSERT_NE(longest, std::string::npos) << facts;
  EXPECT_LT(std::stoi(facts.substr(longest + 14)), 78) << facts;

  LoopbackPeer closing;
  ASSERT_TRUE(closing.Start({"/usr/bin/python3", "-W", "ignore", std::string(MAIL_TEST_DIR) + "/mail_sink_fixture.py",
                             (dir_ / "mail").string(), "--close-at-rcpt"},
                            dir_ / "closing.out"));
  task.SetAt(u"port", CString(std::to_string(closing.Port())));
  task.SetAt(u"to", u"a@y.test, b@y.test");
  task.SetAt(u"sendMethod", u"2");
  WriteTask(task);
  fs::remove(dir_ / "run.log");
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(ReadAll(dir_ / "run.log"),
            "The mail could not be sent to \"a@y.test\": The server closed the connection at the recipient a@y.test (RCPT TO).\r\n"
            "Already sent to: none\r\nNot tried: \"b@y.test\"\r\n");
}

// One email per recipient parts the list as an address list: a quoted name with a comma is one
// recipient, and every recipient gets a mail of its own.
TEST_F(TaskMode, OneEmailPerRecipientKeepsAQuotedNameWhole) {
  fs::create_directories(dir_ / "mail");
  LoopbackPeer peer;
  ASSERT_TRUE(peer.Start({"/usr/bin/python3", "-W", "ignore", std::string(MAIL_TEST_DIR) + "/mail_sink_fixture.py", (dir_ / "mail").string()},
                         dir_ / "smtp.out"));
  WriteTask(Task({{u"typetask", u"sendemail"}, {u"server", u"127.0.0.1"}, {u"port", CString(std::to_string(peer.Port()))},
                  {u"noAuthentication", u"1"}, {u"from", u"Sales"}, {u"replyTo", u"sales@x.test"},
                  {u"to", u"\"Doe, John\" <j@x.test>, k@x.test"}, {u"subject", u"Report"}, {u"sendMethod", u"2"}}));
  ASSERT_EQ(Run(), 0) << ReadAll(dir_ / "run.log");
  const std::string first = ReadAll(dir_ / "mail" / "mail1.eml");
  const std::string second = ReadAll(dir_ / "mail" / "mail2.eml");
  EXPECT_EQ(first.rfind("X-From: sales@x.test\nX-To: j@x.test\n", 0), 0u) << first;
  EXPECT_NE(first.find("\r\nTo: \"Doe, John\" <j@x.test>\r\n"), std::string::npos) << first;
  EXPECT_EQ(second.rfind("X-From: sales@x.test\nX-To: k@x.test\n", 0), 0u) << second;
  EXPECT_NE(second.find("\r\nTo: k@x.test\r\n"), std::string::npos) << second;
  EXPECT_FALSE(fs::exists(dir_ / "mail" / "mail3.eml"));
}

TEST_F(TaskMode, RefusedRecipientLogsTheServersRefusalInWordsAboutMail) {
  LoopbackPeer peer;
  ASSERT_TRUE(peer.Start({"/usr/bin/python3", "-W", "ignore", std::string(SHELL_TEST_DIR) + "/refusing_smtp_fixture.py"},
                         dir_ / "smtp.out"));
  WriteTask(Task({{u"typetask", u"sendemail"},
                  {u"server", u"127.0.0.1"},
                  {u"port", CString(std::to_string(peer.Port()))},
                  {u"noAuthentication", u"1"},
                  {u"from", u"Sales"},
                  {u"replyTo", u"sales@x.test"},
                  {u"to", u"nobody@y.test"},
                  {u"subject", u"Report"},
                  {u"sendMethod", u"0"}}));
  EXPECT_EQ(Run(), 2);
  const std::string log = ReadAll(dir_ / "run.log");
  EXPECT_EQ(log.rfind("The mail could not be sent: ", 0), 0u) << log;
  EXPECT_NE(log.find("550 5.1.1 Mailbox unavailable"), std::string::npos) << log;
  EXPECT_EQ(log.find("221"), std::string::npos) << log;
  EXPECT_EQ(log.find("VBScript"), std::string::npos) << log;
}

// A port nobody listens on right now (the peer binds it a moment later).
int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// vsftpd with implicit TLS, anonymous uploads into /pub. It needs root (it chroots) and the
// system's "ftp" account.
class Vsftpd {
 public:
  // Empty when it runs; else why not.
  std::string Start(const fs::path& folder) {
    if (!fs::exists("/usr/sbin/vsftpd")) return "vsftpd is not installed";
    if (::geteuid() != 0) return "vsftpd needs root";
    fs::create_directories(folder / "root" / "pub");
    fs::create_directories(folder / "empty");
    const passwd* ftp = ::getpwnam("ftp");
    if (!ftp || ::chown((folder / "root" / "pub").c_str(), ftp->pw_uid, static_cast<gid_t>(-1)) != 0) return "no ftp account";
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    if (!pelmaris::testing_peers::MakeSelfSignedCertificate(folder)) return "openssl could not make a certificate";
    port_ = FreeLoopbackPort();
    std::ofstream(folder / "vsftpd.conf") << "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" << port_
                                          << "\nbackground=NO\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=YES\n"
                                             "anon_upload_enable=YES\nanon_other_write_enable=YES\nno_anon_password=YES\nanon_umask=022\n"
                                             "anon_root=" << (folder / "root").string() << "\nssl_enable=YES\nimplicit_ssl=YES\n"
                                             "allow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\nrequire_ssl_reuse=NO\n"
                                             "rsa_cert_file=" << (folder / "cert.pem").string() << "\nrsa_private_key_file="
                                          << (folder / "key.pem").string() << "\nsecure_chroot_dir=" << (folder / "empty").string()
                                          << "\nseccomp_sandbox=NO\npasv_address=127.0.0.1\nxferlog_enable=NO\n";
    pelmaris::core::ProcessOptions options;
    options.argv = {u"/usr/sbin/vsftpd", CString((folder / "vsftpd.conf").string())};
    options.stdout_file = CString((folder / "vsftpd.out").string());
    options.stderr_to_stdout = true;
    if (!process_.Start(options)) return "vsftpd could not start";
    for (int i = 0; i < 200 && process_.IsRunning(); ++i) {
      if (Accepts(port_)) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return "vsftpd did not come up: " + ReadAll(folder / "vsftpd.out");
  }
  int Port() const { return port_; }
  ~Vsftpd() {
    if (!process_.IsStarted()) return;
    process_.Terminate();
    process_.Wait();
  }

 private:
  pelmaris::core::Process process_;
  int port_ = 0;
};

TEST_F(TaskMode, FtpsUploadsToVsftpdEqualTheCopiedFiles) {
  Vsftpd server;
  const std::string why_not = server.Start(dir_ / "ftps");
  if (!why_not.empty()) PELMARIS_MISSING_PEER("the FTPS server: " + why_not);
  TaskMap copy;
  copy.SetAt(u"typetask", u"copy");
  copy.SetAt(u"destFile", Path("out") + u"/[pelmarisvariable:projectname].htm");
  copy.SetAt(u"copyDependenciesToo", u"1");
  WriteTask(copy);
  ASSERT_EQ(Run(), 0) << ReadAll(dir_ / "run.log");

  TaskMap task = Task({{u"typetask", u"ftp"},
                       {u"server", u"127.0.0.1"},
                       {u"port", CString(std::to_string(server.Port()))},
                       {u"ssl", u"1"},
                       {u"destFile", u"/pub/[pelmarisvariable:projectname].htm"},
                       {u"uploadDependencies", u"1"}});
  WriteTask(task);
  const std::pair<CString, CString> trust{u"CURL_CA_BUNDLE", CString((dir_ / "ftps" / "cert.pem").string())};
  fs::remove(dir_ / "run.log");
  EXPECT_EQ(Run({trust}), 0) << ReadAll(dir_ / "run.log");
  const std::string uploaded_to = "\" to the FTP server 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
  EXPECT_EQ(ReadAll(dir_ / "run.log"), "Uploaded \"/pub/style.css" + uploaded_to + "Uploaded \"/pub/sales.htm" + uploaded_to);
  const fs::path pub = dir_ / "ftps" / "root" / "pub";
  EXPECT_EQ(ReadAll(pub / "sales.htm"), ReadAll(dir_ / "out" / "sales.htm"));
  EXPECT_FALSE(ReadAll(pub / "sales.htm").empty());
  EXPECT_EQ(ReadAll(pub / "style.css"), "body");

  // Without trust in the test certificate nothing is sent.
  fs::remove(pub / "sales.htm");
  fs::remove(pub / "style.css");
  EXPECT_EQ(Run(), 2);
  EXPECT_FALSE(fs::exists(pub / "style.css"));
  EXPECT_FALSE(ReadAll(dir_ / "run.log").empty());
}

}  // namespace

// Publishing by copy into a real folder and by FTP to a real server (pyftpdlib on loopback) while
// one transfer or one rename fails: the destination keeps every file byte for byte, no temporary
// file stays behind, and the log names the file and the cause. A good run then puts the new page
// and its pictures in place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "dashboard/engine/CopyCommit.h"
#include "dashboard/engine/PublishingTurn.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/RunTask.h"
#include "dashboard/engine/tests/engine_test_support.h"
#include "dashboard/engine/tests/ftp_test_server.h"
#include "dashboard/engine/tests/immutable_file.h"
#include "dashboard/resources/DashboardStrings.h"
#include "platform/core/stable_hash.h"
#include "platform/core/ui_services.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/mail/tests/loopback_peer.h"

namespace {

namespace fs = std::filesystem;

const char* const kPage = "Ørsted Q1.htm";

// The site as the previous run left it.
const Tree kOldSite = {{kPage, "<html>WA table</html>"}, {"chart1.png", "old picture 1"}, {"chart2.png", "old picture 2"}, {"style.css", "body {}"}};
// The site after this run: its page names both pictures.
const Tree kNewSite = {{kPage, "<html>CA bar chart: chart1.png chart2.png</html>"},
                       {"chart1.png", "new picture 1"},
                       {"chart2.png", "new picture 2"},
                       {"style.css", "body { color: red }"}};

// A rendered document of two charts, a table and a style sheet, published as "Ørsted Q1.htm".
class PublishingTransfers : public ::testing::Test {
 protected:
  void SetUp() override {
    services_.interactiveWorkRunner = WorkOnAnotherThread;
    doc_.SetServices(services_);
    const CString folder = doc_.m_strTempFolder;
    WriteBytes(folder + u"/result.htm", kNewSite.at(kPage));
    AddChart(u"Sales by store", u"chart1.png", kNewSite.at("chart1.png"));
    AddChart(u"Łódź \"Q1\" 🙂", u"chart2.png", kNewSite.at("chart2.png"));
    auto table = std::make_unique<CMyReport>();
    table->SetValueByName(LoadDashboardString(IDS_REPORT_TYPE), u"390");
    doc_.m_arrReports.Add(std::move(table));
    EmbedFile(doc_, u"style.css", kNewSite.at("style.css"));
    variables_.SetAt(u"projectname", u"Ørsted Q1");
    site_ = home_.Path() / "site";
  }

  void AddChart(const CString& name, const CString& picture, const std::string& bytes) {
    auto chart = std::make_unique<CMyReport>();
    chart->SetValue(IDS_NAME, name);
    chart->m_strImageFileName = picture;
    chart->m_strImagePath = doc_.m_strTempFolder + u"/" + picture;
    WriteBytes(chart->m_strImagePath, bytes);
    doc_.m_arrReports.Add(std::move(chart));
  }

  // The previous run's files, with a folder standing where `folder` names a file.
  void LayOldSite(const std::string& folder = {}) {
    fs::remove_all(site_);
    fs::create_directories(site_);
    for (const auto& [name, bytes] : kOldSite) {
      if (name == folder) {
        fs::create_directories(site_ / name / "kept");
      } else {
        WriteBytes(CString((site_ / name).string()), bytes);
      }
    }
  }

  // Runs the task, which must fail, and checks the site is as it was and the log's lines (the
  // message boxes' texts when the run is interactive).
  void ExpectFailureLeavesTheSite(TaskMap task, const std::vector<std::string>& logged, bool unattended = true) {
    const Tree before = Snapshot(site_);
    const CString log = home_.File("run.log");
    fs::remove(log.ToUtf8());
    auto& headless = pelmaris::core::GetHeadlessUiServices();
    headless.ClearMessages();
    EXPECT_FALSE(RunTask(variables_, &doc_, task, log, unattended));
    EXPECT_EQ(Listed(Snapshot(site_)), Listed(before));
    std::string text = ReadBytes(log);
    for (const auto& message : headless.GetMessages()) text += message.text.ToUtf8() + "\r\n";
    for (const auto& line : logged) EXPECT_NE(text.find(line), std::string::npos) << line << "\n---\n" << text;
    EXPECT_EQ(text.find("Copied to"), std::string::npos) << text;
    EXPECT_EQ(text.find("Uploaded"), std::string::npos) << text;
  }

  TaskMap CopyTask() const {
    TaskMap task;
    task.SetAt(u"typetask", u"copy");
    task.SetAt(u"copyDependenciesToo", u"1");
    task.SetAt(u"destFile", CString(site_.string()) + u"/[pelmarisvariable:projectname].htm");
    return task;
  }

  // A server on the site that fails as mode says, and the task that publishes to it.
  TaskMap FtpTask(pelmaris::testing_peers::LoopbackPeer& peer, const std::vector<std::string>& mode) {
    return FailingFtpTask(peer, site_, mode, home_.Path() / "ftp.out", u"/[pelmarisvariable:projectname].htm");
  }

  void ExpectGoodRunPublishesTheNewSite(TaskMap task) {
    LayOldSite();
    EXPECT_TRUE(RunTask(variables_, &doc_, task, home_.File("good.log"), true)) << ReadBytes(home_.File("good.log"));
    EXPECT_EQ(Listed(Snapshot(site_)), Listed(kNewSite));
  }

  // Runs the copy task in a child process, as the user uid. With held, the second picture's
  // bytes come through a pipe that Release fills: the run stops there with its turn taken and
  // the first picture staged. The child's exit code is 0 when it published.
  pid_t StartCopy(bool held, uid_t uid = 0) { return StartRun(CopyTask(), held, uid); }
  // With tmpdir, the run has it as its TMPDIR.
  pid_t StartRun(TaskMap task, bool held, uid_t uid = 0, const std::string& tmpdir = {}) {
    const std::string log = (home_.Path() / "logs" / ("run" + std::to_string(++runs_) + ".log")).string();
    fs::create_directories(home_.Path() / "logs");
    fs::permissions(home_.Path() / "logs", fs::perms::all);
    const fs::path sources = home_.Path() / "held";
    if (held) {
      fs::remove_all(sources);
      fs::copy(doc_.m_strTempFolder.ToUtf8(), sources, fs::copy_options::recursive);
      fs::remove(sources / "chart2.png");
      EXPECT_EQ(::mkfifo((sources / "chart2.png").c_str(), 0644), 0);
    }
    // Another user's turns and records are in that user's own data folder.
    const fs::path data = home_.Path() / ("data-" + std::to_string(uid));
    if (uid != 0) {
      fs::create_directories(data);
      EXPECT_EQ(::chown(data.c_str(), uid, uid), 0);
    }
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (held) RenderedIn(doc_, CString(sources.string()));
    if (!tmpdir.empty()) ::setenv("TMPDIR", tmpdir.c_str(), 1);
    if (uid != 0) ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    if (uid != 0 && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
    ::_exit(RunTask(variables_, &doc_, task, CString(log), true) ? 0 : 1);
  }
  // Waits for a file of a run to appear in the site (false after 10 s).
  bool WaitForAStagedFile() const {
    for (int tries = 0; tries < 1000; ++tries) {
      for (const auto& entry : fs::directory_iterator(site_)) {
        const std::string name = entry.path().filename().string();
        if (name[0] == '.' && name.find(".run") == std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void Release() const {
    // Waits for the run to open the pipe, but never for a reader that is gone.
    int fd = -1;
    for (int tries = 0; tries < 1000 && fd < 0; ++tries) {
      fd = ::open((home_.Path() / "held" / "chart2.png").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "new picture 2", 13), 13);
    ::close(fd);
  }
  // The child's exit code, or 128 + the signal that ended it.
  static int Finish(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Two runs of task into the site laid: the second (with its own TMPDIR when one is given)
  // waits while the first holds its turn (for at least patience), then both publish and the
  // site is the new one whole.
  void ExpectTwoRunsTakeTurns(const TaskMap& task, std::chrono::milliseconds patience, const std::string& tmpdir = {}) {
    const pid_t first = StartRun(task, true);
    ASSERT_TRUE(WaitForAStagedFile());
    const pid_t second = StartRun(task, false, 0, tmpdir);
    std::this_thread::sleep_for(patience);
    int status = 0;
    EXPECT_EQ(::waitpid(second, &status, WNOHANG), 0) << "the second run did not wait for the first";
    Release();
    EXPECT_EQ(Finish(first), 0) << Logs();
    EXPECT_EQ(Finish(second), 0) << Logs();
    EXPECT_EQ(Listed(Snapshot(site_)), Listed(kNewSite));
  }
  std::string Logs() const {
    std::string text;
    for (const auto& entry : fs::directory_iterator(home_.Path() / "logs")) text += ReadBytes(CString(entry.path().string()));
    return text;
  }
  // Everything under the home readable by another user, the logs writable.
  void OpenHomeToOthers() const {
    fs::permissions(home_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    for (const auto& entry : fs::recursive_directory_iterator(home_.Path())) {
      if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
      else fs::permissions(entry.path(), fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    }
  }

  TempHome home_;
  CDashboardServices services_;
  CDashboardDoc doc_;
  VariableMap variables_;
  fs::path site_;
  int runs_ = 0;
};

constexpr uid_t kNobody = 65534;

#define REQUIRE_ROOT() \
  if (::geteuid() != 0) PELMARIS_MISSING_PEER("root, to publish as the user nobody")

TEST_F(PublishingTransfers, AFailedCopyLeavesThePublishedFilesAsTheyWere) {
  const TaskMap task = CopyTask();
  const std::string site = site_.string() + "/";
  const struct {
    std::string folder_at;
    std::vector<std::string> logged;
  } cases[] = {
      // A folder stands where the second picture goes, or where the page goes.
      {"chart2.png", {"Could not copy\r\n\r\n\"" + doc_.m_strTempFolder.ToUtf8() + "/chart2.png\"\r\n\r\nto\r\n\r\n\"" + site + "chart2.png\" ",
                      "error 21: Is a directory"}},
      {kPage, {"to\r\n\r\n\"" + site + kPage + "\" \r\n\r\nerror 21: Is a directory"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder_at);
    LayOldSite(c.folder_at);
    ExpectFailureLeavesTheSite(task, c.logged);
  }
  ExpectGoodRunPublishesTheNewSite(task);
}

// A file that cannot be replaced fails the run when the files before it are already in place:
// they are put back, unattended and from the window alike.
TEST_F(PublishingTransfers, AFileThatCannotBeReplacedLeavesEveryPublishedFileAsItWas) {
  const TaskMap task = CopyTask();
  for (const std::string locked : {"chart2.png", kPage}) {
    for (const bool unattended : {true, false}) {
      SCOPED_TRACE(locked + (unattended ? " unattended" : " interactive"));
      LayOldSite();
      const ImmutableFile guard(site_ / locked);
      if (!guard.Made()) PELMARIS_MISSING_PEER("root on a file system that takes chattr +i");
      ExpectFailureLeavesTheSite(task, {"to\r\n\r\n\"" + (site_ / locked).string() + "\" \r\n\r\nerror 1: Operation not permitted"},
                                 unattended);
    }
  }
  ExpectGoodRunPublishesTheNewSite(task);
}

TEST_F(PublishingTransfers, AFailedFtpUploadLeavesThePublishedFilesAsTheyWere) {
  if (!fs::exists("/usr/bin/python3") || !fs::exists("/usr/bin/curl")) PELMARIS_MISSING_PEER("python3 with pyftpdlib and curl, for the FTP server");
  const struct {
    std::vector<std::string> mode;
    std::string folder_at;
    std::vector<std::string> logged;
  } cases[] = {
      // The second picture is refused: the first, already up under a temporary name, is removed.
      {{"refuse-name", "chart2"}, "",
       {"FTP couldn't STOR file. The server denied the STOR operation, used for FTP uploading.\r\n"
        "The upload of \"/chart2.png\" to the FTP server 127.0.0.1:",
        " failed: Failed FTP upload: 553\r\n"}},
      // The disk fills part way through the second picture: the part it left is removed too.
      {{"full-after", "chart2"}, "", {"Partial file.", "The upload of \"/chart2.png\" to the FTP server 127.0.0.1:", "426"}},
      // The second picture, or the page, cannot be renamed: what was renamed before is put back.
      {{"refuse-rnfr", "chart2"}, "",
       {"could not be put in place on the FTP server 127.0.0.1:", ": \"/chart2.png\"", "QUOT string not accepted: RNFR chart2.png\r\n"}},
      {{"refuse-rnfr", "Ørsted"}, "", {"QUOT string not accepted: RNFR Ørsted Q1.htm\r\n"}},
      // A cleaner on the server removes the second picture once it is up: the listing after the
      // uploads shows it missing.
      {{"vanish", "chart2"}, "",
       {"The upload of \"/chart2.png\" to the FTP server 127.0.0.1:", " failed: the server lists at \"/.chart2.png.", ".new\" nothing.\r\n"}},
      // A folder stands where the first picture goes; then, without it, a good run. A server
      // that lists names without their kinds must show the folder is no file before it is
      // renamed aside.
      {{"none"}, "chart1.png", {"The FTP server 127.0.0.1:", " holds a folder at \"/chart1.png\", where a file of the dashboard goes"}},
      {{"no-mlsd"}, "chart1.png", {"The FTP server 127.0.0.1:", " holds a folder at \"/chart1.png\", where a file of the dashboard goes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode[0]);
    LayOldSite(c.folder_at);
    pelmaris::testing_peers::LoopbackPeer peer;
    const TaskMap task = FtpTask(peer, c.mode);
    ExpectFailureLeavesTheSite(task, c.logged);
    // Every file was up: a failed rename is no failed upload.
    if (c.mode[0] != "refuse-name" && c.mode[0] != "full-after" && c.mode[0] != "vanish") {
      EXPECT_EQ(ReadBytes(home_.File("run.log")).find("The upload of"), std::string::npos);
    }
    if (!c.folder_at.empty()) ExpectGoodRunPublishesTheNewSite(task);
  }
}

// The page cannot be renamed, and neither can the backups of the files replaced before it: the
// log names each file that now differs from the last good run and where that run's file is kept.
TEST_F(PublishingTransfers, FilesThatCannotBePutBackAreNamedWithTheirBackups) {
  if (!fs::exists("/usr/bin/python3") || !fs::exists("/usr/bin/curl")) PELMARIS_MISSING_PEER("python3 with pyftpdlib and curl, for the FTP server");
  LayOldSite();
  pelmaris::testing_peers::LoopbackPeer peer;
  TaskMap task = FtpTask(peer, {"refuse-rnfr", "Ørsted", ".old"});
  const CString log = home_.File("run.log");
  EXPECT_FALSE(RunTask(variables_, &doc_, task, log, true));
  const std::string text = ReadBytes(log);
  EXPECT_NE(text.find("QUOT string not accepted: RNFR Ørsted Q1.htm\r\nThe files replaced so far could not all be put back; these now "
                      "differ from the last good run:\r\n\"/style.css\", the last good run's file is kept as \"/.style.css."),
            std::string::npos)
      << text;
  const Tree site = Snapshot(site_);
  EXPECT_EQ(site.at(kPage), kOldSite.at(kPage));
  for (const std::string name : {"chart1.png", "chart2.png", "style.css"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(site.at(name), kNewSite.at(name));
    const auto named = text.find("\"/" + name + "\", the last good run's file is kept as \"/");
    ASSERT_NE(named, std::string::npos) << text;
    const auto backup_start = text.find("\"/.", named + name.size() + 3) + 2;
    const std::string backup = text.substr(backup_start, text.find('"', backup_start) - backup_start);
    EXPECT_EQ(site.at(backup), kOldSite.at(name)) << backup;
  }
  EXPECT_EQ(text.find("\"/" + std::string(kPage) + "\", the last"), std::string::npos) << text;
}

// The server loses the connection right after it carried out one of the renames, so the run
// cannot tell from curl how far they went: it asks the server again before it puts anything
// back. Lost after the second picture was renamed aside, the site is the last good run's;
// lost after the last rename, the run published. When the server cannot be asked either, the
// log names what may differ, and the next run puts back what was replaced.
TEST_F(PublishingTransfers, AnFtpConnectionLostAmidTheRenamesNeverMixesTwoRuns) {
  if (!fs::exists("/usr/bin/python3") || !fs::exists("/usr/bin/curl")) PELMARIS_MISSING_PEER("python3 with pyftpdlib and curl, for the FTP server");
  const struct {
    std::string rename;
    bool published;
  } cases[] = {{"6", false}, {"16", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("lost at rename " + c.rename);
    LayOldSite();
    pelmaris::testing_peers::LoopbackPeer peer;
    const TaskMap task = FtpTask(peer, {"drop-at", c.rename});
    if (c.published) {
      TaskMap run = task;
      EXPECT_TRUE(RunTask(variables_, &doc_, run, home_.File("good.log"), true)) << ReadBytes(home_.File("good.log"));
      EXPECT_EQ(Listed(Snapshot(site_)), Listed(kNewSite));
      continue;
    }
    ExpectFailureLeavesTheSite(task, {"The uploaded files could not be put in place on the FTP server 127.0.0.1:", ": \"/.chart2.png.",
                                      ".new\" could not be renamed to \"/chart2.png\""});
  }

  LayOldSite();
  pelmaris::testing_peers::LoopbackPeer peer;
  const TaskMap task = FtpTask(peer, {"drop-at", "6", "1"});
  TaskMap lost = task;
  EXPECT_FALSE(RunTask(variables_, &doc_, lost, home_.File("lost.log"), true));
  const std::string log = ReadBytes(home_.File("lost.log"));
  EXPECT_NE(log.find("\r\nWhich of them went in place could not be checked: "), std::string::npos) << log;
  EXPECT_NE(log.find("Until then these may differ from the last good run: \"/chart1.png\", \"/chart2.png\", \"/style.css\", \"/" +
                     std::string(kPage) + "\"\r\nand these may be left: \"/.chart1.png."),
            std::string::npos)
      << log;
  // The next run fails on its first upload: its picture can no longer be read.
  fs::remove(fs::path(doc_.m_strTempFolder.ToUtf8()) / "chart1.png");
  TaskMap next = task;
  EXPECT_FALSE(RunTask(variables_, &doc_, next, home_.File("next.log"), true));
  EXPECT_EQ(Listed(Snapshot(site_)), Listed(kOldSite)) << ReadBytes(home_.File("next.log"));
}

// The listing that tells which files are there to keep finds a page whose name holds quotes,
// blanks and letters beyond ASCII, also one that begins with a dot where the server's listings
// leave such names out: its rename aside is the one refused, and the pictures replaced before
// it are put back byte for byte.
TEST_F(PublishingTransfers, AnFtpPageNamedWithQuotesIsKeptAndPutBack) {
  if (!fs::exists("/usr/bin/python3") || !fs::exists("/usr/bin/curl")) PELMARIS_MISSING_PEER("python3 with pyftpdlib and curl, for the FTP server");
  const struct {
    std::string name;
    std::vector<std::string> mode;
  } cases[] = {{"Łódź \"Q1\" l'été", {"refuse-rnfr", "l'été"}}, {".Łódź \"Q1\" l'été", {"hide-dots", "refuse-rnfr", "l'été"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page = c.name + ".htm";
    LayOldSite();
    fs::rename(site_ / kPage, site_ / page);
    variables_.SetAt(u"projectname", CString(c.name));
    pelmaris::testing_peers::LoopbackPeer peer;
    const TaskMap task = FtpTask(peer, c.mode);
    ExpectFailureLeavesTheSite(task, {"QUOT string not accepted: RNFR " + page + "\r\n"});
  }
}

// A shared folder (sticky bit, 1777) whose page belongs to another user: nobody may link it
// but not rename over it. The run, as nobody, fails with the reason before anything is placed.
TEST_F(PublishingTransfers, AReplaceASharedFolderRefusesFailsTheRunBeforeAnythingIsPlaced) {
  REQUIRE_ROOT();
  LayOldSite();
  for (const auto& entry : fs::directory_iterator(site_)) EXPECT_EQ(::chown(entry.path().c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(::chown((site_ / kPage).c_str(), 0, 0), 0);
  fs::permissions(site_ / kPage, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
                                     fs::perms::others_read | fs::perms::others_write);
  fs::permissions(site_, fs::perms::all | fs::perms::sticky_bit);
  OpenHomeToOthers();
  const Tree before = Snapshot(site_);
  EXPECT_EQ(Finish(StartCopy(false, kNobody)), 1);
  EXPECT_EQ(Listed(Snapshot(site_)), Listed(before));
  const std::string log = Logs();
  EXPECT_NE(log.find("to\r\n\r\n\"" + (site_ / kPage).string() + "\" \r\n\r\nerror 1: Operation not permitted\r\nThe file belongs to "
                     "another user and its folder is shared (sticky bit): only that user or the folder's owner may replace it.\r\n"),
            std::string::npos)
      << log;
}

// Where the system refuses a second name for the page (a file of another user under
// fs.protected_hardlinks, as a folder without hard links refuses every one), it is kept by a
// copy: the page is replaced by one rename and never missing. (A vfat folder cannot be mounted
// here: the kernel has no vfat.)
TEST_F(PublishingTransfers, APageThatTakesNoSecondNameIsNeverMissing) {
  REQUIRE_ROOT();
  LayOldSite();
  for (const auto& entry : fs::directory_iterator(site_)) EXPECT_EQ(::chown(entry.path().c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(::chown(site_.c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(::chown((site_ / kPage).c_str(), 0, 0), 0);
  fs::permissions(site_ / kPage, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  OpenHomeToOthers();
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(::inotify_add_watch(watch, site_.c_str(), IN_MOVED_FROM | IN_DELETE), 0);
  EXPECT_EQ(Finish(StartCopy(false, kNobody)), 0) << Logs();
  EXPECT_EQ(Listed(Snapshot(site_)), Listed(kNewSite));
  alignas(inotify_event) char events[64 * 1024];
  const ssize_t got = ::read(watch, events, sizeof events);
  for (ssize_t at = 0; at < got;) {
    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
    EXPECT_NE(std::string(event->len ? event->name : ""), kPage) << "the page was moved away or removed";
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  ::close(watch);
}

// A cleaner removes a staged file before the renames: the run fails with the reason, every
// replaced file is back and nothing of the run stays.
TEST_F(PublishingTransfers, AStagedFileRemovedByACleanerFailsTheRunAndPutsEverythingBack) {
  LayOldSite();
  const Tree before = Snapshot(site_);
  const pid_t run = StartCopy(true);
  ASSERT_TRUE(WaitForAStagedFile());
  for (const auto& entry : fs::directory_iterator(site_)) {
    if (entry.path().filename().string().starts_with(".chart1.png.")) fs::remove(entry.path());
  }
  Release();
  EXPECT_EQ(Finish(run), 1);
  EXPECT_EQ(Listed(Snapshot(site_)), Listed(before));
  EXPECT_NE(Logs().find("chart1.png\" \r\n\r\nerror 2: No such file or directory"), std::string::npos) << Logs();
}

// Two runs into one folder take turns: the second waits while the first holds its turn, then
// publishes whole after it.
TEST_F(PublishingTransfers, TwoCopyRunsIntoOneFolderTakeTurns) {
  LayOldSite();
  ExpectTwoRunsTakeTurns(CopyTask(), std::chrono::milliseconds(700));
}

// A run killed part way leaves its staged files; the next run removes them from the run's own
// record, and never a user's file of a similar name.
TEST_F(PublishingTransfers, TheNextRunRemovesWhatAKilledRunLeft) {
  LayOldSite();
  const pid_t killed = StartCopy(true);
  ASSERT_TRUE(WaitForAStagedFile());
  ::kill(killed, SIGKILL);
  EXPECT_EQ(Finish(killed), 128 + SIGKILL);
  EXPECT_NE(Listed(Snapshot(site_)), Listed(kOldSite));
  WriteBytes(CString((site_ / ".chart1.png.0a1b2c3d.new").string()), "a user's file");
  TaskMap task = CopyTask();
  EXPECT_TRUE(RunTask(variables_, &doc_, task, home_.File("next.log"), true)) << ReadBytes(home_.File("next.log"));
  Tree expected = kNewSite;
  expected[".chart1.png.0a1b2c3d.new"] = "a user's file";
  EXPECT_EQ(Listed(Snapshot(site_)), Listed(expected));
}

// A page name of 255 bytes publishes, and publishes again over itself.
TEST_F(PublishingTransfers, APageNameOfTheLongestLengthPublishesTwice) {
  std::string name;
  while (name.size() < 250) name += "Ł";
  name += "Q.htm";
  ASSERT_EQ(name.size(), 255u);
  LayOldSite();
  TaskMap task = CopyTask();
  task.SetAt(u"destFile", CString((site_ / name).string()));
  for (int run = 0; run < 2; ++run) EXPECT_TRUE(RunTask(variables_, &doc_, task, home_.File("run.log"), true)) << ReadBytes(home_.File("run.log"));
  Tree expected = kNewSite;
  expected[kPage] = kOldSite.at(kPage);
  expected[name] = kNewSite.at(kPage);
  EXPECT_EQ(Listed(Snapshot(site_)), Listed(expected));
}

// The lock of a destination: a second taker waits its time and fails aloud, naming the holder;
// a lock file is readable by every user, who takes it too; a link there is never followed.
TEST(PublishingTurns, TakersWaitFailAloudAndNeverFollowALink) {
  TempHome home;
  const std::string folder = home.Path().string();
  PublishingTurn first(folder, ".t", folder);
  PublishingTurn second(folder, ".t", folder);
  CString error;
  ASSERT_TRUE(first.Take(std::chrono::milliseconds(0), error)) << error.ToUtf8();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(second.Take(std::chrono::milliseconds(300), error));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_NE(error.Find(u"Another publishing run into the same destination did not end within 0 seconds (process " +
                       CString(std::to_string(::getpid())) + u" \""), -1)
      << error.ToUtf8();
  const std::string lock = (home.Path() / (".t." + std::to_string(::geteuid()) + ".lock")).string();
  EXPECT_NE(error.Find(u"\" of user "), -1) << error.ToUtf8();
  EXPECT_NE(error.Find(u" holds the lock \"" + CString(lock) + u"\"); nothing was published."), -1) << error.ToUtf8();

  fs::create_symlink(home.Path() / "elsewhere", home.Path() / (".l." + std::to_string(::geteuid()) + ".lock"));
  PublishingTurn linked(folder, ".l", folder);
  EXPECT_FALSE(linked.Take(std::chrono::milliseconds(0), error));
  EXPECT_NE(error.Find(u"cannot be opened: Too many levels of symbolic links"), -1) << error.ToUtf8();
  EXPECT_FALSE(fs::exists(home.Path() / "elsewhere"));

  {
    PublishingTurn made(folder, ".s", folder);
    ASSERT_TRUE(made.Take(std::chrono::milliseconds(0), error)) << error.ToUtf8();
  }
  EXPECT_EQ(fs::status(home.Path() / (".s." + std::to_string(::geteuid()) + ".lock")).permissions() & fs::perms::all, fs::perms(0644));

  // A folder of locks that another user could empty is no place for them.
  fs::permissions(home.Path(), fs::perms(0777));
  PublishingTurn open(folder, ".o", folder);
  EXPECT_FALSE(open.Take(std::chrono::milliseconds(0), error));
  EXPECT_NE(error.Find(u"is not a folder of root's where only the owner of a file may remove it (sticky bit); nothing was published."), -1)
      << error.ToUtf8();
}

// Another user's lock of a destination is taken too: while that user's process holds it, a run
// waits its time and fails naming the process and its user. A lock planted under this user's
// own name stops the run aloud, naming its owner.
TEST(PublishingTurns, AnotherUsersLockIsTakenAndItsHolderNamed) {
  REQUIRE_ROOT();
  TempHome home;
  const std::string folder = home.Path().string();
  fs::permissions(home.Path(), fs::perms(01777));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
    PublishingTurn turn(folder, ".h", folder);
    CString error;
    (void)!::write(ready[1], turn.Take(std::chrono::milliseconds(0), error) ? "T" : "F", 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char got = 0;
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(got, 'T');
  PublishingTurn waiting(folder, ".h", folder);
  CString error;
  EXPECT_FALSE(waiting.Take(std::chrono::milliseconds(200), error));
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_NE(error.Find(u"(process " + CString(std::to_string(holder)) + u" \""), -1) << error.ToUtf8();
  EXPECT_NE(error.Find(u"\" of user \"nobody\" holds the lock \"" + CString(folder + "/.h." + std::to_string(kNobody) + ".lock")), -1)
      << error.ToUtf8();
  PublishingTurn after(folder, ".h", folder);
  EXPECT_TRUE(after.Take(std::chrono::milliseconds(0), error)) << error.ToUtf8();

  const fs::path planted = home.Path() / (".p." + std::to_string(::geteuid()) + ".lock");
  WriteBytes(CString(planted.string()), "");
  ASSERT_EQ(::lchown(planted.c_str(), kNobody, kNobody), 0);
  PublishingTurn refused(folder, ".p", folder);
  EXPECT_FALSE(refused.Take(std::chrono::milliseconds(0), error));
  EXPECT_NE(error.Find(u"that lets this user's publishing runs take turns belongs to user \"nobody\"; nothing was published."), -1)
      << error.ToUtf8();
}

// Whether, within a few seconds, no process is left whose command line names text.
bool NoProcessNames(const std::string& text) {
  for (int tries = 0; tries < 500; ++tries) {
    bool named = false;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::string line = pelmaris::testing_peers::ReadAll(entry.path() / "cmdline");
      std::replace(line.begin(), line.end(), '\0', ' ');
      named = named || line.find(text) != std::string::npos;
    }
    if (!named) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// FTP runs to one server and folder take turns on this machine; a killed run's files on the
// server are removed by the next run from the record it keeps here.
TEST_F(PublishingTransfers, FtpRunsToOneFolderTakeTurnsAndClearAKilledRunsFiles) {
  if (!fs::exists("/usr/bin/python3") || !fs::exists("/usr/bin/curl")) PELMARIS_MISSING_PEER("python3 with pyftpdlib and curl, for the FTP server");
  LayOldSite();
  pelmaris::testing_peers::LoopbackPeer peer;
  const TaskMap task = FtpTask(peer, {"none"});
  // A run from a desktop with a TMPDIR of its own and one without, as cron starts it, see each other.
  fs::create_directories(home_.Path() / "tmp");
  ExpectTwoRunsTakeTurns(task, std::chrono::milliseconds(1500), (home_.Path() / "tmp").string());

  // Killed while the second picture goes up: the first is on the server under its temporary name.
  // Nothing the run started outlives it, however far down it runs.
  LayOldSite();
  const pid_t killed = StartRun(task, true);
  ASSERT_TRUE(WaitForAStagedFile());
  ::kill(killed, SIGKILL);
  EXPECT_EQ(Finish(killed), 128 + SIGKILL);
  EXPECT_TRUE(NoProcessNames((home_.Path() / "held").string()));
  EXPECT_NE(Listed(Snapshot(site_)), Listed(kOldSite));
  TaskMap next = task;
  EXPECT_TRUE(RunTask(variables_, &doc_, next, home_.File("next.log"), true)) << ReadBytes(home_.File("next.log"));
  EXPECT_EQ(Listed(Snapshot(site_)), Listed(kNewSite));
}

// A run killed between its renames on the server, its pictures in place and its page renamed
// aside: the next run puts back every file the dead run replaced before it clears the rest, so
// the site is the last good run's whole, also when that next run then fails.
TEST_F(PublishingTransfers, AnFtpRunKilledBetweenItsRenamesLeavesTheLastGoodSiteToTheNextRun) {
  if (!fs::exists("/usr/bin/python3") || !fs::exists("/usr/bin/curl")) PELMARIS_MISSING_PEER("python3 with pyftpdlib and curl, for the FTP server");
  LayOldSite();
  pelmaris::testing_peers::LoopbackPeer peer;
  const TaskMap task = FtpTask(peer, {"hold-rnto", kPage});
  const pid_t killed = StartRun(task, false);
  const auto held = [&] {
    for (int tries = 0; tries < 1000; ++tries) {
      if (pelmaris::testing_peers::ReadAll(home_.Path() / "ftp.out").find("HELD") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  ASSERT_TRUE(held()) << Listed(Snapshot(site_));
  EXPECT_FALSE(fs::exists(site_ / kPage));
  EXPECT_EQ(ReadBytes(CString((site_ / "chart1.png").string())), kNewSite.at("chart1.png"));
  ::kill(killed, SIGKILL);
  EXPECT_EQ(Finish(killed), 128 + SIGKILL);

  // The next run fails on its first upload: its picture can no longer be read.
  fs::remove(fs::path(doc_.m_strTempFolder.ToUtf8()) / "chart1.png");
  TaskMap next = task;
  EXPECT_FALSE(RunTask(variables_, &doc_, next, home_.File("next.log"), true));
  EXPECT_EQ(Listed(Snapshot(site_)), Listed(kOldSite)) << ReadBytes(home_.File("next.log"));
}

// Makes a file owned by the user nobody, as nobody would plant it.
void PlantAsNobody(const fs::path& path, const std::string& bytes) {
  WriteBytes(CString(path.string()), bytes);
  EXPECT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0) << path;
}

// The folder of this user's publishing turns and records.
fs::path TurnsFolder(const TempHome& home) { return home.Path() / "data" / "Pelmaris" / "Publishing"; }

// The id of the copy run whose record is among the user's turns.
std::string RecordedRun(const fs::path& turns) {
  for (const auto& entry : fs::directory_iterator(turns)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(".pelmaris-copy-") || !name.ends_with(".run")) continue;
    const std::string stem = name.substr(0, name.size() - 4);
    return stem.substr(stem.rfind('.') + 1);
  }
  return {};
}

void MakeShared(const fs::path& folder) { fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit); }

// In a shared folder (1777) the user nobody makes the page's name, or the folder on the way to
// it, a link to a file or folder of ours: the run fails before anything is placed, naming the
// link, and what it names stays as it was. Our own link there is followed as ever.
TEST_F(PublishingTransfers, ALinkAnotherUserPlantedInASharedFolderIsNeverFollowed) {
  REQUIRE_ROOT();
  const fs::path shared = home_.Path() / "share";
  const fs::path notes = home_.Path() / "notes.txt";
  for (const bool on_the_way : {false, true}) {
    SCOPED_TRACE(on_the_way ? "a link on the way" : "a link at the page");
    LayOldSite();
    fs::remove_all(shared);
    fs::create_directories(shared);
    MakeShared(shared);
    WriteBytes(CString(notes.string()), "my notes");
    fs::permissions(notes, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path link = on_the_way ? shared / "site" : shared / kPage;
    fs::create_symlink(on_the_way ? site_ : notes, link);
    ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
    TaskMap task = CopyTask();
    task.SetAt(u"destFile", CString(((on_the_way ? link : shared) / kPage).string()));
    const Tree site = Snapshot(site_);
    const Tree share = Snapshot(shared);
    EXPECT_FALSE(RunTask(variables_, &doc_, task, home_.File("run.log"), true));
    EXPECT_EQ(Listed(Snapshot(site_)), Listed(site));
    EXPECT_EQ(Listed(Snapshot(shared)), Listed(share));
    EXPECT_EQ(ReadBytes(CString(notes.string())), "my notes");
    const std::string log = ReadBytes(home_.File("run.log"));
    EXPECT_NE(log.find("error 13: Permission denied\r\nThe link \"" + link.string() + "\" belongs to another user and its folder is shared "
                       "(sticky bit): only the user's own links and the folder owner's are followed there.\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Copied to"), std::string::npos) << log;

    ASSERT_EQ(::lchown(link.c_str(), 0, 0), 0);
    EXPECT_TRUE(RunTask(variables_, &doc_, task, home_.File("ours.log"), true)) << ReadBytes(home_.File("ours.log"));
    EXPECT_EQ(ReadBytes(CString(on_the_way ? (site_ / kPage).string() : notes.string())), kNewSite.at(kPage));
  }
}

// A killed run's names are visible in a shared folder; its record is in the user's own folder.
// The user nobody then adds a backup name of that run; this user's records include one of 10 MB
// and one naming a file outside the folder by "../", each with its files there. The next run
// moves and removes only this user's regular files that a sound record names; everything else
// stays and is named in its log.
TEST_F(PublishingTransfers, WhatADeadRunLeftIsTrustedOnlyWhenItIsOursAndInTheFolder) {
  REQUIRE_ROOT();
  LayOldSite();
  MakeShared(site_);
  const pid_t killed = StartCopy(true);
  ASSERT_TRUE(WaitForAStagedFile());
  ::kill(killed, SIGKILL);
  EXPECT_EQ(Finish(killed), 128 + SIGKILL);
  const fs::path turns = TurnsFolder(home_);
  const std::string run = RecordedRun(turns);
  ASSERT_FALSE(run.empty());
  const std::string planted = ".style.css." + run + ".old";
  PlantAsNobody(site_ / planted, "<script>alert(1)</script>");
  const UniqueFd held(::open(site_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  const std::string key = CopyTurnName(held.Get());
  WriteBytes(CString((turns / (key + ".aaaaaaaa.run")).string()), std::string(10 << 20, '\0'));
  const std::string staged = PublishingTurn::BesideName(u"outside.htm", u"bbbbbbbb", "new").ToUtf8();
  const std::string backup = PublishingTurn::BesideName(u"outside.htm", u"bbbbbbbb", "old").ToUtf8();
  WriteBytes(CString((turns / (key + ".bbbbbbbb.run")).string()),
             std::string("pelmaris publishing run 2\n") + "../outside.htm" + '\0' + staged + '\0' + backup + '\0');
  WriteBytes(CString((home_.Path() / "outside.htm").string()), "a file outside");
  WriteBytes(CString((site_ / staged).string()), "staged");
  WriteBytes(CString((site_ / backup).string()), "kept");
  const Tree before = Snapshot(home_.Path() / "data");

  TaskMap task = CopyTask();
  EXPECT_TRUE(RunTask(variables_, &doc_, task, home_.File("next.log"), true)) << ReadBytes(home_.File("next.log"));
  const Tree site = Snapshot(site_);
  for (const auto& [name, bytes] : kNewSite) EXPECT_EQ(site.at(name), bytes) << name;
  std::vector<std::string> left;
  for (const auto& [name, bytes] : site) {
    if (!kNewSite.contains(name)) left.push_back(name);
  }
  std::vector<std::string> expected = {planted, staged, backup};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(site.at(planted), "<script>alert(1)</script>");
  EXPECT_EQ(ReadBytes(CString((home_.Path() / "outside.htm").string())), "a file outside");
  Tree records = Snapshot(home_.Path() / "data");
  EXPECT_EQ(records.size() + 1, before.size()) << "only the killed run's record goes";
  const std::string log = ReadBytes(home_.File("next.log"));
  const std::string record_left = "The record of a publishing run \"" + (turns / key).string() + ".";
  for (const auto& line : std::vector<std::string>{"The file \"" + site_.string() + "/" + planted + "\", named by the record of a publishing run that died, "
                                 "was left as it is: it belongs to another user.\r\n",
                                 record_left + "aaaaaaaa.run\" was left as it is: it is larger than a record of a run can be.\r\n",
                                 record_left + "bbbbbbbb.run\" was left as it is: it names files that are not a run's own files in the "
                                 "destination itself.\r\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n---\n" << log;
  }
}

// Another user who sees a run's id takes its temporary and backup names first: the run takes
// fresh names, publishes whole and leaves their files as they are.
TEST_F(PublishingTransfers, NamesAnotherUserTookAreLeftToThemAndTheRunGoesOn) {
  REQUIRE_ROOT();
  LayOldSite();
  MakeShared(site_);
  const pid_t run = StartCopy(true);
  ASSERT_TRUE(WaitForAStagedFile());
  const std::string id = RecordedRun(TurnsFolder(home_));
  ASSERT_FALSE(id.empty());
  Tree expected = kNewSite;
  for (const auto& name : std::vector<std::string>{".style.css." + id + ".new", "." + std::string(kPage) + "." + id + ".new", ".chart1.png." + id + ".old",
                                 "." + std::string(kPage) + "." + id + ".old"}) {
    PlantAsNobody(site_ / name, "taken");
    expected[name] = "taken";
  }
  Release();
  EXPECT_EQ(Finish(run), 0) << Logs();
  EXPECT_EQ(Listed(Snapshot(site_)), Listed(expected));
}

// The page cannot be replaced, so the files replaced before it are put back, each with its
// times, also one kept by a copy (a file of another user, which takes no second name).
TEST_F(PublishingTransfers, FilesPutBackKeepTheirTimes) {
  REQUIRE_ROOT();
  LayOldSite();
  for (const auto& entry : fs::directory_iterator(site_)) EXPECT_EQ(::chown(entry.path().c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(::chown(site_.c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(::chown((site_ / "chart1.png").c_str(), 0, 0), 0);
  const struct timespec then[2] = {{1577836800, 0}, {1577836800, 0}};
  for (const auto& entry : fs::directory_iterator(site_)) EXPECT_EQ(::utimensat(AT_FDCWD, entry.path().c_str(), then, 0), 0);
  OpenHomeToOthers();
  const ImmutableFile guard(site_ / kPage);
  if (!guard.Made()) PELMARIS_MISSING_PEER("root on a file system that takes chattr +i");
  const Tree before = Snapshot(site_);
  EXPECT_EQ(Finish(StartCopy(false, kNobody)), 1);
  EXPECT_EQ(Listed(Snapshot(site_)), Listed(before));
  for (const std::string name : {"chart1.png", "chart2.png", "style.css"}) {
    struct stat info {};
    ASSERT_EQ(::stat((site_ / name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, then[1].tv_sec) << name;
  }
}

// The FTP records are the user's own, in the user's data folder: a lock path another user made
// first in the system's temporary folder stops nothing, and a records folder that is not the
// user's alone stops the run before anything goes up, naming it.
TEST_F(PublishingTransfers, TheFtpRecordsAreTheUsersOwn) {
  if (!fs::exists("/usr/bin/python3") || !fs::exists("/usr/bin/curl")) PELMARIS_MISSING_PEER("python3 with pyftpdlib and curl, for the FTP server");
  REQUIRE_ROOT();
  LayOldSite();
  pelmaris::testing_peers::LoopbackPeer peer;
  TaskMap task = FtpTask(peer, {"none"});
  const fs::path tmp = home_.Path() / "tmp";
  fs::create_directories(tmp);
  MakeShared(tmp);
  const std::string key = "127.0.0.1:" + std::to_string(peer.Port()) + "\nu\n/";
  const fs::path old_lock = tmp / (".pelmaris-ftp-" + pelmaris::core::StableHashHex(key) + ".lock");
  ASSERT_EQ(::mkfifo(old_lock.c_str(), 0600), 0);
  ASSERT_EQ(::lchown(old_lock.c_str(), kNobody, kNobody), 0);
  ::setenv("TMPDIR", tmp.c_str(), 1);
  EXPECT_TRUE(RunTask(variables_, &doc_, task, home_.File("run.log"), true)) << ReadBytes(home_.File("run.log"));
  ::unsetenv("TMPDIR");
  EXPECT_EQ(Listed(Snapshot(site_)), Listed(kNewSite));
  const fs::path turns = home_.Path() / "data" / "Pelmaris" / "Publishing";
  EXPECT_EQ(fs::status(turns).permissions() & fs::perms::all, fs::perms(0700));
  for (const auto& entry : fs::directory_iterator(turns)) EXPECT_EQ(entry.status().permissions() & fs::perms::all, fs::perms(0600)) << entry.path();

  const struct {
    fs::perms mode;
    uid_t owner;
  } cases[] = {{fs::perms(0755), 0}, {fs::perms(0700), kNobody}};
  for (const auto& c : cases) {
    fs::permissions(turns, c.mode);
    ASSERT_EQ(::chown(turns.c_str(), c.owner, c.owner), 0);
    LayOldSite();
    ExpectFailureLeavesTheSite(task, {"The folder \"" + turns.string() + "\" where the records of publishing runs are kept is not this "
                                      "user's own folder that no one else may open (0700); nothing was published."});
  }
}

// A run killed at the page's rename leaves the page renamed aside on the server, which then
// refuses the next two connections (421): the runs that meet a refused check fail, naming what
// is left, and remove nothing; the next run puts the page back and publishes.
TEST_F(PublishingTransfers, AServerThatRefusesForAWhileAfterAKilledRunNeverLosesThePage) {
  if (!fs::exists("/usr/bin/python3") || !fs::exists("/usr/bin/curl")) PELMARIS_MISSING_PEER("python3 with pyftpdlib and curl, for the FTP server");
  LayOldSite();
  pelmaris::testing_peers::LoopbackPeer peer;
  const TaskMap task = FtpTask(peer, {"hold-rnto", kPage, "2"});
  const pid_t killed = StartRun(task, false);
  for (int tries = 0; tries < 1000 && pelmaris::testing_peers::ReadAll(home_.Path() / "ftp.out").find("HELD") == std::string::npos; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(killed, SIGKILL);
  EXPECT_EQ(Finish(killed), 128 + SIGKILL);
  ASSERT_FALSE(fs::exists(site_ / kPage));
  const Tree aside = Snapshot(site_);
  for (int refused = 0; refused < 2; ++refused) {
    TaskMap next = task;
    EXPECT_FALSE(RunTask(variables_, &doc_, next, home_.File("refused.log"), true));
    EXPECT_EQ(Listed(Snapshot(site_)), Listed(aside));
    const std::string log = ReadBytes(home_.File("refused.log"));
    EXPECT_NE(log.find("\" could not be checked: "), std::string::npos) << log;
    EXPECT_NE(log.find("Nothing of that run was removed; these may be left: \"/."), std::string::npos) << log;
    fs::remove(home_.File("refused.log").ToUtf8());
  }
  TaskMap next = task;
  EXPECT_TRUE(RunTask(variables_, &doc_, next, home_.File("next.log"), true)) << ReadBytes(home_.File("next.log"));
  EXPECT_EQ(Listed(Snapshot(site_)), Listed(kNewSite));
}

}  // namespace

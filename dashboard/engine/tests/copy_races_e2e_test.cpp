// Publishing by copy into folders other users share, while the user nobody races the runs:
// swapping the destination folder with a link, putting a link or a pipe at a picture's name,
// holding a read lock on the folder, planting files with modes of their own. No byte is
// written or read outside the destination, no run waits on another user, and what a killed
// run left is cleared without putting anything back over newer files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "dashboard/engine/tests/immutable_file.h"
#include "platform/core/stable_hash.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/core/ui_services.h"

namespace copy_races {

namespace fs = std::filesystem;

constexpr uid_t kNobodyUid = 65534;
// An ordinary user with no name on this machine: the publisher of the runs that are not root's.
constexpr uid_t kUserUid = 4242;

// Every file under root with its bytes, and the link targets ("-> target").
std::map<std::string, std::string> FilesUnder(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_symlink()) {
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      files[name] = ReadBytes(CString(entry.path().string()));
    } else {
      files[name] = entry.is_directory() ? "<folder>" : "<other>";
    }
  }
  return files;
}

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

uid_t OwnerOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

void Own(const fs::path& path, uid_t uid) { EXPECT_EQ(::lchown(path.c_str(), uid, uid), 0) << path; }

void Chmod(const fs::path& path, mode_t mode) { EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path; }

// A child that does work as uid until it is killed.
pid_t StartAs(uid_t uid, const std::function<void()>& work) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (uid != ::geteuid() && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
  work();
  ::_exit(0);
}

void Stop(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

#define REQUIRE_ROOT_FOR_USERS() \
  if (::geteuid() != 0) PELMARIS_MISSING_PEER("root, to act as the users nobody and 4242")

// A rendered page with two chart pictures, in a folder every user may read.
class CopyRaces : public ::testing::Test {
 protected:
  void SetUp() override {
    services_.interactiveWorkRunner = WorkOnAnotherThread;
    doc_.SetServices(services_);
    Chmod(home_.Path(), 0755);
    const fs::path sources = home_.Path() / "sources";
    fs::create_directories(sources);
    doc_.m_strTempFolder = CString(sources.string());
    WriteBytes(doc_.m_strTempFolder + u"/result.htm", "<html>new page</html>");
    for (const char16_t* picture : {u"chart1.png", u"chart2.png"}) {
      auto chart = std::make_unique<CMyReport>();
      chart->SetValue(IDS_NAME, picture);
      chart->m_strImageFileName = picture;
      chart->m_strImagePath = doc_.m_strTempFolder + u"/" + picture;
      WriteBytes(chart->m_strImagePath, "new " + CString(picture).ToUtf8());
      doc_.m_arrReports.Add(std::move(chart));
    }
    for (const auto& entry : fs::directory_iterator(sources)) Chmod(entry.path(), 0644);
  }

  TaskMap CopyTask(const fs::path& page) const {
    TaskMap task;
    task.SetAt(u"typetask", u"copy");
    task.SetAt(u"destFile", CString(page.string()));
    return task;
  }

  // Runs the task as uid in a child with a data folder of that user's own; its exit code (0
  // published, 1 failed), or -1 when it did not end within the deadline: a run that waits on
  // another user.
  // A data folder of another name may be given, and a folder bound at another (bind = {folder,
  // where}) in a mount namespace of the run's own: 125 when it cannot be.
  int RunAs(uid_t uid, const TaskMap& task, const std::string& log, const std::string& data_name = {},
            const std::pair<fs::path, fs::path>& bind = {}) {
    const fs::path data = home_.Path() / (data_name.empty() ? "data-" + std::to_string(uid) : data_name);
    fs::create_directories(data);
    Own(data, uid);
    fs::create_directories(home_.Path() / "logs");
    Chmod(home_.Path() / "logs", 0777);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (!bind.first.empty() && (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                                  ::mount(bind.first.c_str(), bind.second.c_str(), nullptr, MS_BIND, nullptr) != 0)) {
        ::_exit(125);
      }
      ::setenv("XDG_DATA_HOME", data.c_str(), 1);
      if (uid != 0 && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
      TaskMap copy = task;
      ::_exit(RunTask(variables_, &doc_, copy, CString((home_.Path() / "logs" / log).string()), true) ? 0 : 1);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        Stop(pid);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string Log(const std::string& name) const { return ReadBytes(CString((home_.Path() / "logs" / name).string())); }

  // A folder of root's that only root may enter, holding a page and a picture.
  fs::path LayVictim() const {
    const fs::path victim = home_.Path() / "victim";
    fs::create_directories(victim);
    Chmod(victim, 0700);
    WriteBytes(CString((victim / "page.htm").string()), "root's own page");
    WriteBytes(CString((victim / "chart1.png").string()), "root's own picture");
    return victim;
  }

  TempHome home_;
  CDashboardServices services_;
  CDashboardDoc doc_;
  VariableMap variables_;
};

// A shared folder (1777) holds a folder of nobody's, which nobody keeps swapping with a link to
// a folder only root may enter (RENAME_EXCHANGE in a loop). Root's runs into the shared folder
// publish into nobody's folder or fail, and never write into root's folder.
TEST_F(CopyRaces, AFolderSwappedWithALinkNeverTakesTheCopiesElsewhere) {
  REQUIRE_ROOT_FOR_USERS();
  const fs::path victim = LayVictim();
  const auto before = FilesUnder(victim);
  const fs::path share = home_.Path() / "share";
  fs::create_directories(share / "site");
  Chmod(share, 01777);
  Own(share / "site", kNobodyUid);
  fs::create_symlink(victim, share / "swap");
  Own(share / "swap", kNobodyUid);
  const pid_t racer = StartAs(kNobodyUid, [&] {
    for (;;) ::renameat2(AT_FDCWD, (share / "site").c_str(), AT_FDCWD, (share / "swap").c_str(), RENAME_EXCHANGE);
  });
  int published = 0;
  for (int run = 0; run < 12; ++run) {
    const int code = RunAs(0, CopyTask(share / "site" / "page.htm"), "swap.log");
    ASSERT_NE(code, -1) << "a run did not end";
    EXPECT_TRUE(code == 0 || code == 1) << code;
    published += code == 0;
  }
  Stop(racer);
  EXPECT_EQ(FilesUnder(victim), before);
  // What nobody's folder holds is the page and its pictures, and nothing of a run besides.
  const fs::path site = fs::is_symlink(share / "site") ? share / "swap" : share / "site";
  for (const auto& [name, bytes] : FilesUnder(site)) EXPECT_NE(name[0], '.') << name;
  RecordProperty("published", published);
}

// A user whose runs back up the files they replace by copying (nobody's files, which
// fs.protected_hardlinks gives no second name) publishes into nobody's folder. Once a run has
// checked its names and staged its first file, nobody keeps putting at a picture's name a link
// to the user's private file, a pipe, or a file again. The private file is neither read nor
// written and no run waits on the pipe.
TEST_F(CopyRaces, ALinkOrAPipeAtAPictureAfterTheChecksIsNeverFollowed) {
  REQUIRE_ROOT_FOR_USERS();
  const fs::path private_folder = home_.Path() / "private";
  fs::create_directories(private_folder);
  WriteBytes(CString((private_folder / "secret.txt").string()), "SECRET of user 4242");
  Chmod(private_folder / "secret.txt", 0600);
  Chmod(private_folder, 0700);
  Own(private_folder / "secret.txt", kUserUid);
  Own(private_folder, kUserUid);
  const fs::path site = home_.Path() / "site";
  fs::create_directories(site);
  Chmod(site, 0777);
  Own(site, kNobodyUid);
  const auto lay = [&](const std::string& name) {
    fs::remove(site / name);
    WriteBytes(CString((site / name).string()), "nobody's " + name);
    Own(site / name, kNobodyUid);
  };
  for (const std::string name : {"page.htm", "chart2.png"}) lay(name);
  const auto swap_after_the_checks = [&](int ready) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(watch, site.c_str(), IN_CREATE);
    (void)!::write(ready, "W", 1);
    alignas(inotify_event) char events[4096];
    for (bool staged = false; !staged;) {
      const ssize_t got = ::read(watch, events, sizeof events);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        staged = staged || (event->len > 0 && event->name[0] == '.');
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    const std::string at = (site / "chart1.png").string();
    const std::string next = (site / "next").string();
    for (int turn = 0;; ++turn) {
      ::unlink(next.c_str());
      if (turn % 3 == 0) (void)!::symlink((private_folder / "secret.txt").c_str(), next.c_str());
      if (turn % 3 == 1) ::mkfifo(next.c_str(), 0666);
      if (turn % 3 == 2) ::close(::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
      ::rename(next.c_str(), at.c_str());
    }
  };
  for (int run = 0; run < 12; ++run) {
    lay("chart1.png");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t racer = StartAs(kNobodyUid, [&] { swap_after_the_checks(ready[1]); });
    ::close(ready[1]);
    char got = 0;
    ASSERT_EQ(::read(ready[0], &got, 1), 1);
    ::close(ready[0]);
    const int code = RunAs(kUserUid, CopyTask(site / "page.htm"), "pictures.log");
    Stop(racer);
    ASSERT_NE(code, -1) << "a run did not end";
    EXPECT_TRUE(code == 0 || code == 1) << code;
  }
  for (const auto& [name, bytes] : FilesUnder(site)) EXPECT_EQ(bytes.find("SECRET"), std::string::npos) << name;
  EXPECT_EQ(FilesUnder(private_folder), (std::map<std::string, std::string>{{"secret.txt", "SECRET of user 4242"}}));
}

// Another user who holds a lock on the destination folder (flock -s, as any reader may) holds
// up no run.
TEST_F(CopyRaces, AnotherUsersLockOnTheFolderHoldsNoRun) {
  REQUIRE_ROOT_FOR_USERS();
  const fs::path site = home_.Path() / "site";
  fs::create_directories(site);
  Chmod(site, 01777);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t locker = StartAs(kNobodyUid, [&] {
    const int fd = ::open(site.c_str(), O_RDONLY | O_DIRECTORY);
    (void)!::write(ready[1], fd >= 0 && ::flock(fd, LOCK_SH) == 0 ? "L" : "F", 1);
    ::pause();
  });
  ::close(ready[1]);
  char got = 0;
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  ASSERT_EQ(got, 'L');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunAs(0, CopyTask(site / "page.htm"), "lock.log"), 0) << Log("lock.log");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  Stop(locker);
  ::close(ready[0]);
  EXPECT_EQ(ReadBytes(CString((site / "page.htm").string())), "<html>new page</html>");
}

// In a shared folder, files nobody planted (a set-id page open to all, a picture writable by
// all) are replaced by files with the umask's mode; our own earlier file keeps its mode
// without its set-id bits.
TEST_F(CopyRaces, PublishedFilesHaveModesOfOurOwn) {
  REQUIRE_ROOT_FOR_USERS();
  const fs::path site = home_.Path() / "site";
  fs::create_directories(site);
  Chmod(site, 01777);
  const struct {
    const char* name;
    uid_t owner;
    mode_t planted;
    mode_t published;
  } cases[] = {
      {"page.htm", kNobodyUid, 06777, 0644},
      {"chart1.png", kNobodyUid, 0666, 0644},
      {"chart2.png", 0, 04750, 0750},
  };
  for (const auto& c : cases) {
    WriteBytes(CString((site / c.name).string()), "planted");
    Own(site / c.name, c.owner);
    Chmod(site / c.name, c.planted);
  }
  const mode_t old_mask = ::umask(022);
  EXPECT_EQ(RunAs(0, CopyTask(site / "page.htm"), "modes.log"), 0) << Log("modes.log");
  ::umask(old_mask);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ModeOf(site / c.name), c.published);
    EXPECT_EQ(OwnerOf(site / c.name), 0u);
    EXPECT_NE(ReadBytes(CString((site / c.name).string())), "planted");
  }
}

// A run of uid that died between its renames, as its record in the data folder data_name says:
// its first picture in place, the rest staged. Returns the record's path.
fs::path LayDeadRun(const fs::path& home, const fs::path& site, uid_t uid, const std::string& data_name) {
  const std::string run = "0a1b2c3d";
  std::string record = "pelmaris publishing run 3\n";
  const std::map<std::string, std::string> dead = {{"chart1.png", "old"}, {"chart2.png", "new"}, {"page.htm", "new"}};
  for (const auto& [name, kept] : dead) {
    const CString staged = PublishingTurn::BesideName(CString(name), CString(run), "new");
    const CString backup = PublishingTurn::BesideName(CString(name), CString(run), "old");
    const fs::path left = site / (kept == "old" ? backup : staged).ToUtf8();
    WriteBytes(CString(left.string()), "dead run's " + kept);
    WriteBytes(CString((site / name).string()), kept == "old" ? "dead run's new" : "last good");
    Own(left, uid);
    Own(site / name, uid);
    struct stat placed {};
    EXPECT_EQ(::stat((kept == "old" ? site / name : left).c_str(), &placed), 0);
    record += name + '\0' + staged.ToUtf8() + '\0' + backup.ToUtf8() + '\0' + PublishingTurn::Identity(placed).ToUtf8() + '\0';
  }
  const fs::path turns = home / data_name / "Pelmaris" / "Publishing";
  fs::create_directories(turns);
  const UniqueFd held(::open(site.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  const fs::path record_path = turns / (CopyTurnName(held.Get()) + "." + run + ".run");
  WriteBytes(CString(record_path.string()), record);
  for (const fs::path& made : {record_path, turns, turns.parent_path(), turns.parent_path().parent_path()}) Own(made, uid);
  Chmod(turns, 0700);
  return record_path;
}

const std::map<std::string, std::string> kPublished = {
    {"chart1.png", "new chart1.png"}, {"chart2.png", "new chart2.png"}, {"page.htm", "<html>new page</html>"}};

// User 4242's run died between its renames; root then published to that folder. The user's
// next run puts nothing back over root's newer files, says so, clears its own leftovers and
// publishes.
TEST_F(CopyRaces, AKilledRunsRecordGivesWayToANewerRunsFiles) {
  REQUIRE_ROOT_FOR_USERS();
  const fs::path site = home_.Path() / "site";
  fs::create_directories(site);
  Own(site, kUserUid);
  const fs::path record_path = LayDeadRun(home_.Path(), site, kUserUid, "data-" + std::to_string(kUserUid));

  EXPECT_EQ(RunAs(0, CopyTask(site / "page.htm"), "root.log"), 0) << Log("root.log");
  EXPECT_EQ(RunAs(kUserUid, CopyTask(site / "page.htm"), "user.log"), 0) << Log("user.log");
  const std::string log = Log("user.log");
  EXPECT_NE(log.find("The file \"" + (site / "chart1.png").string() + "\" that a publishing run that died had replaced was not put back from \"" +
                     (site / ".chart1.png.0a1b2c3d.old").string() + "\": another run has replaced it since.\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(FilesUnder(site), kPublished);
  EXPECT_FALSE(fs::exists(record_path));
  for (const auto& name : {"chart1.png", "page.htm"}) EXPECT_EQ(OwnerOf(site / name), kUserUid);
}

// One user's run died between its renames. The same user publishes with another data folder,
// then with the first: the dead run's backup never goes back over the newer picture. And a run
// that reaches the folder through a bind mount finds the dead run's record as the folder's
// own, puts its site back and publishes; a run by the folder's own path after it puts nothing
// back.
TEST_F(CopyRaces, ADeadRunsRecordIsTheFoldersWhateverDataFolderOrPathReachesIt) {
  REQUIRE_ROOT_FOR_USERS();
  const fs::path site = home_.Path() / "site";
  fs::create_directories(site);
  const fs::path record_path = LayDeadRun(home_.Path(), site, 0, "data-a");
  EXPECT_EQ(RunAs(0, CopyTask(site / "page.htm"), "b.log", "data-b"), 0) << Log("b.log");
  EXPECT_EQ(RunAs(0, CopyTask(site / "page.htm"), "a.log", "data-a"), 0) << Log("a.log");
  EXPECT_NE(Log("a.log").find("another run has replaced it since."), std::string::npos) << Log("a.log");
  EXPECT_EQ(FilesUnder(site), kPublished);
  EXPECT_FALSE(fs::exists(record_path));

  fs::remove_all(site);
  fs::create_directories(site);
  const fs::path bound = home_.Path() / "bound";
  fs::create_directories(bound);
  LayDeadRun(home_.Path(), site, 0, "data-a");
  const int code = RunAs(0, CopyTask(bound / "page.htm"), "bound.log", "data-a", {site, bound});
  if (code == 125) PELMARIS_MISSING_PEER("a mount namespace of its own, to bind a folder");
  EXPECT_EQ(code, 0) << Log("bound.log");
  EXPECT_EQ(FilesUnder(site), kPublished);
  EXPECT_FALSE(fs::exists(record_path));
  EXPECT_EQ(RunAs(0, CopyTask(site / "page.htm"), "after.log", "data-a"), 0) << Log("after.log");
  EXPECT_EQ(FilesUnder(site), kPublished);
}

// In a shared folder (1777) nobody's own folder (0777, no sticky bit) holds links nobody made:
// to a private file of the publisher's, to a folder of root's on the way to the page. Runs of
// root and of user 4242 refuse each, naming the link, and leave the private files as they were;
// a link of nobody's to nobody's own file is followed.
TEST_F(CopyRaces, ALinkIsFollowedOnlyWhereTheStepIsSafe) {
  REQUIRE_ROOT_FOR_USERS();
  const fs::path victim = LayVictim();
  const fs::path user_private = home_.Path() / "user-private";
  fs::create_directories(user_private);
  WriteBytes(CString((user_private / "secret.txt").string()), "SECRET of user 4242");
  Chmod(user_private / "secret.txt", 0600);
  Own(user_private / "secret.txt", kUserUid);
  Own(user_private, kUserUid);
  const fs::path share = home_.Path() / "share";
  const fs::path nb = share / "nb";
  const fs::path nobodys = share / "nobodys";
  const struct {
    uid_t publisher;
    fs::path link;
    fs::path target;
    fs::path page;
    bool followed;
  } cases[] = {
      {0, nb / "chart1.png", victim / "chart1.png", nb / "page.htm", false},
      {kUserUid, nb / "chart1.png", user_private / "secret.txt", nb / "page.htm", false},
      {0, nb / "in", victim, nb / "in" / "page.htm", false},
      {0, nb / "chart1.png", nobodys / "one.png", nb / "page.htm", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link.string() + " -> " + c.target.string() + " as " + std::to_string(c.publisher));
    fs::remove_all(share);
    fs::create_directories(nb);
    fs::create_directories(nobodys);
    WriteBytes(CString((nobodys / "one.png").string()), "nobody's picture");
    for (const fs::path& made : {nb, nobodys, nobodys / "one.png"}) Own(made, kNobodyUid);
    Chmod(share, 01777);
    Chmod(nb, 0777);
    fs::create_symlink(c.target, c.link);
    Own(c.link, kNobodyUid);
    const auto victims = std::make_pair(FilesUnder(victim), FilesUnder(user_private));
    const int code = RunAs(c.publisher, CopyTask(c.page), "link.log");
    if (c.followed) {
      EXPECT_EQ(code, 0) << Log("link.log");
      EXPECT_EQ(ReadBytes(CString(c.target.string())), "new chart1.png");
      continue;
    }
    EXPECT_EQ(code, 1);
    EXPECT_NE(Log("link.log").find("\r\nThe link \"" + c.link.string() + "\" was not followed: its folder belongs to another user, and a link "
                                   "there is followed only when the link and what it leads to are that user's.\r\n"),
              std::string::npos)
        << Log("link.log");
    EXPECT_EQ(std::make_pair(FilesUnder(victim), FilesUnder(user_private)), victims);
    EXPECT_EQ(FilesUnder(nb).size(), 1u) << "nothing placed beside the link";
  }
}

// Root and user 4242 publish sites of their own into one folder both may write to (0777), each
// in a loop, while a third party takes the folder's turn again and again and looks: every
// site it sees is one run's whole, and every run publishes.
TEST_F(CopyRaces, TwoUsersPublishingInALoopNeverMixASite) {
  REQUIRE_ROOT_FOR_USERS();
  const fs::path site = home_.Path() / "site";
  fs::create_directories(site);
  Chmod(site, 0777);
  const auto publish = [&](uid_t uid) {
    const fs::path sources = home_.Path() / ("sources-" + std::to_string(uid));
    fs::copy(doc_.m_strTempFolder.ToUtf8(), sources, fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(sources)) WriteBytes(CString(entry.path().string()), "user " + std::to_string(uid));
    for (const auto& entry : fs::directory_iterator(sources)) Chmod(entry.path(), 0644);
    Chmod(sources, 0755);
    const fs::path data = home_.Path() / ("data-" + std::to_string(uid));
    fs::create_directories(data);
    Own(data, uid);
    return StartAs(uid, [&, sources, data] {
      ::setenv("XDG_DATA_HOME", data.c_str(), 1);
      RenderedIn(doc_, CString(sources.string()));
      int failed = 0;
      for (int run = 0; run < 25; ++run) {
        TaskMap task = CopyTask(site / "page.htm");
        failed += RunTask(variables_, &doc_, task, CString((home_.Path() / "logs" / ("loop-" + std::to_string(uid) + ".log")).string()), true) ? 0 : 1;
      }
      ::_exit(failed);
    });
  };
  fs::create_directories(home_.Path() / "logs");
  Chmod(home_.Path() / "logs", 0777);
  const pid_t runs[] = {publish(0), publish(kUserUid)};
  const UniqueFd held(::open(site.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  int looked = 0;
  int statuses[2] = {0, 0};
  bool ended[2] = {false, false};
  while (!ended[0] || !ended[1]) {
    {
      PublishingTurn turn(home_.Path().string(), CopyTurnName(held.Get()));
      CString error;
      ASSERT_TRUE(turn.Take(std::chrono::seconds(30), error)) << error.ToUtf8();
      const auto files = FilesUnder(site);
      if (!files.empty()) {
        ++looked;
        EXPECT_EQ(files.size(), 3u) << Listed(files);
        for (const auto& [name, bytes] : files) EXPECT_EQ(bytes, files.begin()->second) << Listed(files);
      }
    }
    for (int i = 0; i < 2; ++i) ended[i] = ended[i] || ::waitpid(runs[i], &statuses[i], WNOHANG) == runs[i];
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (const int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << Log("loop-0.log") << Log("loop-4242.log");
  RecordProperty("looked", looked);
}

// User 4242 publishes into a folder of the user's own where root left a page only root may read
// and a set-id picture: the page cannot be kept aside, and the run says so before it replaces
// anything. With the page immutable instead, the picture, replaced and put back as the user's
// copy, is named as lacking root's owner and mode.
TEST_F(CopyRaces, EveryFileIsKeptAsideBeforeTheFirstIsReplaced) {
  REQUIRE_ROOT_FOR_USERS();
  const fs::path site = home_.Path() / "site";
  fs::create_directories(site);
  Own(site, kUserUid);
  Chmod(site, 0755);
  const auto lay = [&](mode_t page_mode) {
    for (const auto& [name, mode] : {std::pair<std::string, mode_t>{"page.htm", page_mode}, {"chart1.png", 06777}}) {
      fs::remove(site / name);
      WriteBytes(CString((site / name).string()), "root's " + name);
      Chmod(site / name, mode);
    }
  };
  lay(0600);
  const auto before = FilesUnder(site);
  EXPECT_EQ(RunAs(kUserUid, CopyTask(site / "page.htm"), "aside.log"), 1);
  EXPECT_NE(Log("aside.log").find("The file in place could not be kept under the backup name"), std::string::npos) << Log("aside.log");
  EXPECT_EQ(FilesUnder(site), before);
  EXPECT_EQ(ModeOf(site / "chart1.png"), 06777u);

  lay(0644);
  const ImmutableFile immutable(site / "page.htm");
  if (!immutable.Made()) PELMARIS_MISSING_PEER("a file system that makes a file immutable (chattr +i)");
  EXPECT_EQ(RunAs(kUserUid, CopyTask(site / "page.htm"), "back.log"), 1);
  EXPECT_NE(Log("back.log").find("The file \"" + (site / "chart1.png").string() + "\" was put back as a copy with this user as its owner and "
                                 "mode 0755: its owner (user 0) and mode 6777 could not be given back."),
            std::string::npos)
      << Log("back.log");
  EXPECT_EQ(ReadBytes(CString((site / "chart1.png").string())), "root's chart1.png");
}

// A run that dies while its picture goes through the user's own link to another folder leaves
// its staged file beside the link's target; the next run clears it there.
TEST_F(CopyRaces, WhatAKilledRunLeftBesideAPictureLinkIsCleared) {
  const fs::path site = home_.Path() / "site";
  const fs::path pictures = home_.Path() / "pictures";
  fs::create_directories(site);
  fs::create_directories(pictures);
  WriteBytes(CString((pictures / "one.png").string()), "old picture");
  fs::create_symlink(pictures / "one.png", site / "chart1.png");
  // The run stops at the second picture, whose bytes come through a pipe that nobody fills.
  const fs::path held = home_.Path() / "held";
  fs::copy(doc_.m_strTempFolder.ToUtf8(), held);
  fs::remove(held / "chart2.png");
  ASSERT_EQ(::mkfifo((held / "chart2.png").c_str(), 0600), 0);
  const CString sources = doc_.m_strTempFolder;
  RenderedIn(doc_, CString(held.string()));
  const pid_t killed = StartAs(0, [&] {
    TaskMap task = CopyTask(site / "page.htm");
    RunTask(variables_, &doc_, task, CString((home_.Path() / "killed.log").string()), true);
  });
  RenderedIn(doc_, sources);
  bool staged = false;
  for (int tries = 0; tries < 1000 && !staged; ++tries) {
    staged = FilesUnder(pictures).size() > 1;
    if (!staged) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Stop(killed);
  ASSERT_TRUE(staged);
  TaskMap task = CopyTask(site / "page.htm");
  EXPECT_TRUE(RunTask(variables_, &doc_, task, home_.File("next.log"), true)) << ReadBytes(home_.File("next.log"));
  EXPECT_EQ(FilesUnder(pictures), (std::map<std::string, std::string>{{"one.png", "new chart1.png"}}));
  EXPECT_TRUE(fs::is_symlink(site / "chart1.png"));
}

// A destination that a variable's value (a script's value ends in a line break) fills with a
// control character is refused before anything is placed, naming the variable; from the
// window too, without the offer to schedule the task. A page or picture name with a control
// character of any kind, or a line or paragraph separator, is refused the same way.
TEST_F(CopyRaces, ControlCharactersInNamesAreRefusedBeforeAnythingIsPlaced) {
  const fs::path site = home_.Path() / "site";
  fs::create_directories(site);
  variables_.SetAt(u"skrypt", u"Łódź & <b>42\r\n");
  TaskMap task = CopyTask(site);
  task.SetAt(u"destFile", CString(site.string()) + u"/[pelmarisvariable:skrypt].htm");
  const CString log = home_.File("names.log");
  EXPECT_FALSE(RunTask(variables_, &doc_, task, log, true));
  const std::string refused = "The destination \"" + site.string() + "/Łódź & <b>42\\r\\n.htm\" holds a line break or another control "
                              "character (from the variable \"skrypt\"); nothing was copied.\r\n";
  EXPECT_EQ(ReadBytes(log), refused);
  auto& ui = pelmaris::core::GetHeadlessUiServices();
  ui.ClearMessages();
  EXPECT_FALSE(RunTask(variables_, &doc_, task, log, false));
  ASSERT_EQ(ui.GetMessages().size(), 1u);
  EXPECT_EQ(ui.GetMessages()[0].text.ToUtf8() + "\r\n", refused);

  task.SetAt(u"destFile", CString(site.string()) + u"/Q1\u0085.htm");
  fs::remove(log.ToUtf8());
  EXPECT_FALSE(RunTask(variables_, &doc_, task, log, true));
  EXPECT_NE(ReadBytes(log).find("Q1\\x85.htm\" holds a line break or another control character; nothing was copied."), std::string::npos)
      << ReadBytes(log);

  task.SetAt(u"destFile", CString((site / "page.htm").string()));
  doc_.m_arrReports[1]->m_strImageFileName = u"chart\u2028two.png";
  fs::remove(log.ToUtf8());
  EXPECT_FALSE(RunTask(variables_, &doc_, task, log, true));
  EXPECT_NE(ReadBytes(log).find("the image file name \"chart\\u2028two.png\" is not a plain file name"), std::string::npos) << ReadBytes(log);
  EXPECT_TRUE(fs::is_empty(site));
}

// A link at the page's name that leads to a folder is named with the failure; a missing folder
// is said as the copy of the page, the first file copied, would say it.
TEST_F(CopyRaces, FailuresNameThePageAndTheLinkAtIt) {
  const fs::path site = home_.Path() / "site";
  fs::create_directories(site / "folder");
  fs::create_symlink(site / "folder", site / "page.htm");
  TaskMap task = CopyTask(site / "page.htm");
  EXPECT_FALSE(RunTask(variables_, &doc_, task, home_.File("link.log"), true));
  EXPECT_NE(ReadBytes(home_.File("link.log"))
                .find("error 21: Is a directory\r\nThe link \"" + (site / "page.htm").string() + "\" at that name leads to the folder \"" +
                      (site / "folder").string() + "\".\r\n"),
            std::string::npos)
      << ReadBytes(home_.File("link.log"));

  task = CopyTask(home_.Path() / "missing" / "page.htm");
  EXPECT_FALSE(RunTask(variables_, &doc_, task, home_.File("missing.log"), true));
  EXPECT_EQ(ReadBytes(home_.File("missing.log")).rfind("Could not copy\r\n\r\n\"" + doc_.m_strTempFolder.ToUtf8() + "/result.htm\"\r\n\r\nto\r\n\r\n\"" +
                                                        (home_.Path() / "missing" / "page.htm").string() + "\" \r\n\r\nerror 2: ",
                                                    0),
            0u)
      << ReadBytes(home_.File("missing.log"));
}

// A record whose run tag is longer than any name can carry is left as it is and named.
TEST(CopyRecords, ARecordWithATooLongRunTagIsLeftAndNamed) {
  TempHome home;
  const std::string tag(245, 'a');
  const fs::path record = home.Path() / (".t." + tag + ".run");
  WriteBytes(CString(record.string()), std::string("pelmaris publishing run 2\n") + "page.htm" + '\0' + ".page.htm.x.new" + '\0' +
                                           ".page.htm.x.old" + '\0');
  PublishingTurn turn(home.Path().string(), ".t", home.Path().string());
  CString error;
  ASSERT_TRUE(turn.Take(std::chrono::milliseconds(0), error)) << error.ToUtf8();
  CString text;
  bool called = false;
  EXPECT_TRUE(turn.RemoveLeftovers([&](const CString&, const std::vector<PublishingTurn::File>&, CString&) { return called = true; }, text));
  EXPECT_FALSE(called);
  EXPECT_NE(text.Find(u"was left as it is: it names files that are not a run's own files"), -1) << text.ToUtf8();
  EXPECT_TRUE(fs::exists(record));
}

}  // namespace copy_races

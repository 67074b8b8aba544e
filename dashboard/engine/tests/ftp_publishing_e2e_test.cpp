// Publishing by FTP to a hostile server (pyftpdlib on loopback): one that stalls or floods its
// listings, drops the connection after any command and then lies, lists a folder as a file,
// or lets the account upload but not rename; and a dashboard whose embedded file is named like
// its page. A run reports success only with the new site whole on the server, else leaves the
// last good site; nothing of the run stays unnamed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/RunTask.h"
#include "dashboard/engine/tests/engine_test_support.h"
#include "dashboard/engine/tests/ftp_test_server.h"
#include "platform/core/stable_hash.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/mail/tests/loopback_peer.h"

namespace ftp_publishing {
namespace {

namespace fs = std::filesystem;

// The files a visitor of the site sees: none that begins with a dot.
Tree Visible(const Tree& files) {
  Tree seen;
  for (const auto& [name, bytes] : files) {
    if (name[0] != '.') seen[name] = bytes;
  }
  return seen;
}

// Names in ASCII lower case.
Tree Folded(const Tree& files) {
  Tree folded;
  for (const auto& [name, bytes] : files) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    folded[lower] = bytes;
  }
  return folded;
}

const Tree kOld = {{"chart1.png", "old picture"}, {"page.htm", "OLD PAGE"}, {"style.css", "old css"}};
const Tree kNew = {{"chart1.png", "new picture"}, {"page.htm", "NEW PAGE: chart1.png"}, {"style.css", "new css"}};

#define REQUIRE_FTP_PEERS() \
  if (!fs::exists("/usr/bin/python3") || !fs::exists("/usr/bin/curl")) PELMARIS_MISSING_PEER("python3 with pyftpdlib and curl, for the FTP server")

// A rendered document of one chart and an embedded style sheet, published as /site/page.htm.
class FtpPublishing : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_.SetServices(services_);
    WriteBytes(doc_.m_strTempFolder + u"/result.htm", kNew.at("page.htm"));
    auto chart = std::make_unique<CMyReport>();
    chart->SetValue(IDS_NAME, u"Sales");
    chart->m_strImageFileName = u"chart1.png";
    chart->m_strImagePath = doc_.m_strTempFolder + u"/chart1.png";
    WriteBytes(chart->m_strImagePath, kNew.at("chart1.png"));
    doc_.m_arrReports.Add(std::move(chart));
    EmbedFile(doc_, u"style.css", kNew.at("style.css"));
    root_ = home_.Path() / "root";
    site_ = root_ / "site";
  }
  void TearDown() override { ::unsetenv("PELMARIS_FTP_LIMITS"); }


  // The last good run's site, with a folder (holding a file) where folder_at names a file.
  void LayOldSite(const std::string& folder_at = {}) {
    fs::remove_all(root_);
    fs::create_directories(site_);
    for (const auto& [name, bytes] : kOld) {
      if (name == folder_at) {
        fs::create_directories(site_ / name);
        WriteBytes(CString((site_ / name / "kept.txt").string()), "kept");
      } else {
        WriteBytes(CString((site_ / name).string()), bytes);
      }
    }
  }

  // Any site: a file per name, a folder where the bytes are "<folder>".
  void LaySite(const Tree& site) {
    fs::remove_all(root_);
    fs::create_directories(site_);
    for (const auto& [name, bytes] : site) {
      if (bytes == "<folder>") {
        fs::create_directories(site_ / name);
        continue;
      }
      fs::create_directories((site_ / name).parent_path());
      WriteBytes(CString((site_ / name).string()), bytes);
    }
  }

  TaskMap Task(pelmaris::testing_peers::LoopbackPeer& peer, const std::vector<std::string>& mode) {
    return FailingFtpTask(peer, root_, mode, Out(), u"/site/page.htm");
  }
  fs::path Out() const { return home_.Path() / "ftp.out"; }

  // Runs the task unattended; its log is log_.
  bool Run(TaskMap task) {
    const CString path = home_.File("run.log");
    fs::remove(path.ToUtf8());
    const bool published = RunTask(variables_, &doc_, task, path, true);
    log_ = ReadBytes(path);
    return published;
  }
  // A failed run leaves the site as it was, and the log says so without an "Uploaded" line.
  void ExpectFailed(const TaskMap& task, const Tree& before, const std::vector<std::string>& logged) {
    EXPECT_FALSE(Run(task));
    EXPECT_EQ(Listed(Snapshot(site_)), Listed(before)) << log_;
    for (const auto& line : logged) EXPECT_NE(log_.find(line), std::string::npos) << line << "\n---\n" << log_;
    EXPECT_EQ(log_.find("Uploaded"), std::string::npos) << log_;
  }

  TempHome home_;
  CDashboardServices services_;
  CDashboardDoc doc_;
  VariableMap variables_;
  fs::path root_;
  fs::path site_;
  std::string log_;
};

// The dashboard embeds a file named like its page: the page wins, as a copy into a folder has
// it, and the embedded file is named as left out. Where the page cannot be renamed into place,
// the last good page is back.
TEST_F(FtpPublishing, AFileNamedLikeThePageNeverTakesTheLastGoodPage) {
  REQUIRE_FTP_PEERS();
  EmbedFile(doc_, u"page.htm", "EMBEDDED");
  const std::string left_out = "The embedded file \"page.htm\" was not uploaded: the page goes to the same name \"/site/page.htm\".";
  {
    LayOldSite();
    pelmaris::testing_peers::LoopbackPeer peer;
    ExpectFailed(Task(peer, {"refuse-rnfr", "page.htm"}), kOld, {"QUOT string not accepted: RNFR page.htm\r\n", left_out});
  }
  LayOldSite();
  pelmaris::testing_peers::LoopbackPeer peer;
  EXPECT_TRUE(Run(Task(peer, {"none"}))) << log_;
  EXPECT_EQ(Listed(Snapshot(site_)), Listed(kNew));
  EXPECT_NE(log_.find("\r\n" + left_out + "\r\n"), std::string::npos) << log_;
}

// Pictures and embedded files that go to one name upload as a copy has them: the chart's picture
// wins over a second chart's and an embedded file's, an embedded file named like the rendered
// page goes up as itself, and each file left out is named once.
TEST_F(FtpPublishing, EveryNameOfAnUploadedSiteHoldsOneFileTheFirstThatGoesThere) {
  REQUIRE_FTP_PEERS();
  auto second = std::make_unique<CMyReport>();
  second->SetValue(IDS_NAME, u"Chart A");
  second->m_strImageFileName = u"chart1.png";
  doc_.m_arrReports.Add(std::move(second));
  EmbedFile(doc_, u"chart1.png", "EMBEDDED PICTURE");
  EmbedFile(doc_, u"result.htm", "EMBEDDED RESULT");
  LayOldSite();
  pelmaris::testing_peers::LoopbackPeer peer;
  EXPECT_TRUE(Run(Task(peer, {"none"}))) << log_;
  Tree expected = kNew;
  expected["result.htm"] = "EMBEDDED RESULT";
  EXPECT_EQ(Listed(Snapshot(site_)), Listed(expected));
  for (const std::string line : {"The picture of the report \"Chart A\" was not uploaded: the picture of the report \"Sales\" goes to the same "
                                 "name \"/site/chart1.png\".\r\n",
                                 "The embedded file \"chart1.png\" was not uploaded: the picture of the report \"Sales\" goes to the same name "
                                 "\"/site/chart1.png\".\r\n",
                                 "Uploaded \"/site/chart1.png\""}) {
    EXPECT_EQ(log_.find(line), log_.rfind(line)) << line << "\n---\n" << log_;
    EXPECT_NE(log_.find(line), std::string::npos) << line << "\n---\n" << log_;
  }
}

// Every curl run is bounded: a listing that never sends a byte, one that never ends, and a
// rename the server never answers each end the run, which leaves the last good site; a
// listing is never read past its bound. The record of a run whose rename went unanswered is
// kept, and the next run publishes whole.
TEST_F(FtpPublishing, AServerThatStallsOrFloodsNeverHoldsTheRun) {
  REQUIRE_FTP_PEERS();
  ::setenv("PELMARIS_FTP_LIMITS", "5 1 3 65536", 1);
  const struct {
    std::vector<std::string> mode;
    std::string logged;
  } cases[] = {
      {{"stall-list"}, "Operation timeout."},
      {{"flood-list"}, "The listing of the folder \"/site/\" on the FTP server 127.0.0.1:"},
      {{"hold-rnto", "page.htm"}, "Operation timeout."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode[0]);
    LayOldSite();
    pelmaris::testing_peers::LoopbackPeer peer;
    const TaskMap task = Task(peer, c.mode);
    ExpectFailed(task, kOld, {c.logged});
    const fs::path listing = doc_.m_strTempFolder.ToUtf8() + "/curl.list";
    if (fs::exists(listing)) {
      EXPECT_LE(fs::file_size(listing), 65537u);
    }
    if (c.mode[0] != "hold-rnto") continue;
    EXPECT_TRUE(Run(task)) << log_;
    EXPECT_EQ(Listed(Snapshot(site_)), Listed(kNew));
  }
}

// The connection drops right after the server carried out each file command in turn, and the
// next connection is told temporaries are not there: a run that says it published has put the
// new site whole in place; any other leaves the last good one. The next run publishes whole
// and leaves nothing behind. (The picture and the page alone, to keep the commands few.)
TEST_F(FtpPublishing, AConnectionLostAfterAnyCommandNeverPassesForSuccess) {
  REQUIRE_FTP_PEERS();
  Tree new_site = kNew;
  new_site["style.css"] = kOld.at("style.css");
  for (int command = 1;; ++command) {
    SCOPED_TRACE("lost after file command " + std::to_string(command));
    LayOldSite();
    pelmaris::testing_peers::LoopbackPeer peer;
    TaskMap task = Task(peer, {"drop-after", std::to_string(command), "lie-size"});
    task.SetAt(u"uploadDependencies", u"0");
    const bool published = Run(task);
    const std::string first = log_;
    if (pelmaris::testing_peers::ReadAll(Out()).find("DROPPED") == std::string::npos) {
      EXPECT_TRUE(published) << first;
      EXPECT_GT(command, 8);
      break;
    }
    EXPECT_EQ(Listed(Visible(Snapshot(site_))), Listed(published ? new_site : kOld)) << first;
    EXPECT_EQ(first.find("Uploaded") != std::string::npos, published) << first;
    EXPECT_TRUE(Run(task)) << first << "\n---\n" << log_;
    EXPECT_EQ(Listed(Snapshot(site_)), Listed(new_site)) << first << "\n---\n" << log_;
  }
}

// Before a name is renamed aside, the server must give its size: a folder that a listing calls
// a file stays where it is, with what it holds, and the log says a folder stands there. An
// upload lost at its start leaves an empty temporary, which the run removes.
TEST_F(FtpPublishing, AFolderListedAsAFileStaysAndALostUploadLeavesNothing) {
  REQUIRE_FTP_PEERS();
  for (const std::string folder_at : {"chart1.png", "page.htm"}) {
    SCOPED_TRACE(folder_at);
    LayOldSite(folder_at);
    pelmaris::testing_peers::LoopbackPeer peer;
    ExpectFailed(Task(peer, {"folder-as-file"}), Snapshot(site_), {" holds a folder at \"/site/" + folder_at + "\", where a file of the dashboard goes"});
  }
  LayOldSite();
  pelmaris::testing_peers::LoopbackPeer peer;
  ExpectFailed(Task(peer, {"drop-stor", "style.css"}), kOld, {"The upload of \"/site/style.css\" to the FTP server 127.0.0.1:"});
}

// An account that may upload and overwrite but not rename: the run publishes as a plain upload
// does, each file in place and the page last, and says so; what the server would not let it
// remove (an account that may not delete either) is named, and nothing else stays.
TEST_F(FtpPublishing, AnAccountThatMayNotRenameGetsTheSiteFileByFile) {
  REQUIRE_FTP_PEERS();
  for (const std::vector<std::string>& mode : {std::vector<std::string>{"no-rename"}, std::vector<std::string>{"perm", "elrw"}}) {
    SCOPED_TRACE(mode.back());
    LayOldSite();
    pelmaris::testing_peers::LoopbackPeer peer;
    EXPECT_TRUE(Run(Task(peer, mode))) << log_;
    const Tree site = Snapshot(site_);
    EXPECT_EQ(Listed(Visible(site)), Listed(kNew));
    EXPECT_NE(log_.find("Uploaded \"/site/page.htm\""), std::string::npos) << log_;
    EXPECT_NE(log_.find(" does not let this account rename files (QUOT string not accepted: RNFR chart1.png): the site was replaced file by "
                        "file, the page last.\r\n"),
              std::string::npos)
        << log_;
    for (const auto& [name, bytes] : site) {
      if (name[0] == '.') {
        EXPECT_NE(log_.find("\"/site/" + name + "\""), std::string::npos) << name << " is left unnamed\n" << log_;
      }
    }
    EXPECT_EQ(site.size() == kNew.size(), mode.back() != "elrw") << Listed(site);
  }
  // A folder at the page's name is said plainly.
  LayOldSite("page.htm");
  const Tree before = Snapshot(site_);
  pelmaris::testing_peers::LoopbackPeer peer;
  EXPECT_FALSE(Run(Task(peer, {"perm", "elrw"})));
  EXPECT_EQ(Listed(Visible(Snapshot(site_))), Listed(before));
  EXPECT_NE(log_.find(" holds a folder at \"/site/page.htm\", where a file of the dashboard goes"), std::string::npos) << log_;
}

// Servers that answer what they do not do: a run reports success only when the listing taken
// after its last step shows the new site, else the site is the last good one, byte for byte
// (names spelt as the server stored them); any file of ours still there is named in the log.
// The pictures and the style sheet are of the old ones' sizes, so only the names tell.
TEST_F(FtpPublishing, ARunSucceedsOnlyWhenTheServerListsTheNewSite) {
  REQUIRE_FTP_PEERS();
  ::setenv("PELMARIS_FTP_LIMITS", "5 1 3 65536", 1);
  const Tree twins = {{"CHART1.PNG", "old picture"}, {"Style.css", "old css"}, {"page.htm", "OLD PAGE"}};
  Tree folder = kOld;
  folder["chart1.png"] = "<folder>";
  folder["chart1.png/kept.txt"] = "kept";
  const std::string not_shown = "\" was renamed to \"/site/chart1.png\", but its listing does not show it.\r\n";
  const struct {
    std::vector<std::string> mode;
    Tree before;
    bool published;
    std::string logged;
    bool leftovers;  // files of ours the server would not remove
    bool next;       // the next run to the same server publishes
  } cases[] = {
      {{"no-size", "drop-at", "3"}, kOld, false, "could not be renamed to \"/site/chart1.png\"", false, true},
      {{"size-lies", "drop-at", "5"}, kOld, false, "could not be renamed to \"/site/.style.css.", false, true},
      {{"fake-rename", "chart1.png"}, kOld, false, not_shown, false, false},
      {{"fake-rename"}, kOld, false, "\" was renamed to \"/site/.chart1.png.", false, false},
      {{"fake-dele", "none"}, kOld, true, "\" that the run left could not be removed from the FTP server 127.0.0.1:", true, true},
      {{"case-insensitive", "refuse-rnfr", "page.htm"}, twins, false, "QUOT string not accepted: RNFR page.htm\r\n", false, false},
      {{"case-insensitive", "none"}, twins, true, "Uploaded \"/site/page.htm\"", false, true},
      {{"drip-rnto", "page.htm"}, kOld, false, "Operation timeout.", false, true},
      {{"folder-size", "no-mlsd"}, folder, false, " holds a folder at \"/site/chart1.png\", where a file of the dashboard goes", false, false},
      {{"refuse-rnto"}, kOld, true, " does not let this account rename files (QUOT string not accepted: RNTO ", false, true},
      {{"no-size", "none"}, kOld, true, "Uploaded \"/site/chart1.png\"", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode[0] + " " + c.mode[1 % c.mode.size()]);
    LaySite(c.before);
    pelmaris::testing_peers::LoopbackPeer peer;
    const TaskMap task = Task(peer, c.mode);
    EXPECT_EQ(Run(task), c.published) << log_;
    const Tree site = Snapshot(site_);
    // A server that ignores case may keep either spelling of a file it was given by both.
    const auto spelt = [&](const Tree& tree) { return c.mode[0] == "case-insensitive" ? Folded(tree) : tree; };
    EXPECT_EQ(Listed(spelt(c.leftovers ? Visible(site) : site)), Listed(spelt(c.published ? kNew : c.before))) << log_;
    EXPECT_NE(log_.find(c.logged), std::string::npos) << log_;
    EXPECT_EQ(log_.find("Uploaded") != std::string::npos, c.published) << log_;
    for (const auto& [name, bytes] : site) {
      if (name[0] == '.') {
        EXPECT_NE(log_.find("\"/site/" + name + "\""), std::string::npos) << name << " is left unnamed\n" << log_;
      }
    }
    if (!c.next) continue;
    EXPECT_TRUE(Run(task)) << log_;
    EXPECT_EQ(Listed(Visible(Snapshot(site_))), Listed(kNew)) << log_;
  }
}

// A run that died (or lost the server) left the page renamed aside and nothing else: the next
// run takes the backup for the last good page it is and puts it back, never removes it, also
// when that next run then fails.
TEST_F(FtpPublishing, APageADeadRunRenamedAsideIsPutBackNeverRemoved) {
  REQUIRE_FTP_PEERS();
  LayOldSite();
  fs::rename(site_ / "page.htm", site_ / ".page.htm.0badc0de.old");
  pelmaris::testing_peers::LoopbackPeer peer;
  const TaskMap task = Task(peer, {"none"});
  const fs::path turns = home_.Path() / "data" / "Pelmaris" / "Publishing";
  fs::create_directories(turns);
  fs::permissions(turns, fs::perms::owner_all);
  const std::string turn = ".pelmaris-ftp-" + pelmaris::core::StableHashHex("127.0.0.1:" + std::to_string(peer.Port()) + "\nu\n/site/");
  WriteBytes(CString((turns / (turn + ".0badc0de.run")).string()),
             std::string("pelmaris publishing run 2\n") + "page.htm" + '\0' + ".page.htm.0badc0de.new" + '\0' + ".page.htm.0badc0de.old" + '\0');
  // The run then fails on its first upload: its picture can no longer be read.
  fs::remove(doc_.m_strTempFolder.ToUtf8() + "/chart1.png");
  ExpectFailed(task, kOld, {"The upload of \"/site/chart1.png\""});
  EXPECT_FALSE(fs::exists(turns / (turn + ".0badc0de.run")));
}

}  // namespace
}  // namespace ftp_publishing

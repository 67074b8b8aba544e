// Publishing by copy into a real folder and by FTP to a real server (pyftpdlib on loopback) while
// one transfer or one rename fails: the destination keeps every file byte for byte, no temporary
// file stays behind, and the log names the file and the cause. A good run then puts the new page
// and its pictures in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/RunTask.h"
#include "dashboard/engine/tests/engine_test_support.h"
#include "dashboard/engine/tests/immutable_file.h"
#include "dashboard/resources/DashboardStrings.h"
#include "platform/core/ui_services.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/mail/tests/loopback_peer.h"

namespace {

namespace fs = std::filesystem;

// Every file and folder under root: its path from root, and its bytes ("<folder>" for a folder).
using Tree = std::map<std::string, std::string>;

Tree Snapshot(const fs::path& root) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    tree[fs::relative(entry.path(), root).string()] = entry.is_directory() ? "<folder>" : ReadBytes(CString(entry.path().string()));
  }
  return tree;
}

std::string Listed(const Tree& tree) {
  std::string out;
  for (const auto& [name, bytes] : tree) out += name + " = " + bytes + "\n";
  return out;
}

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
    const CString folder = doc_.m_strTempFolder;
    WriteBytes(folder + u"/result.htm", kNewSite.at(kPage));
    AddChart(u"Sales by store", u"chart1.png", kNewSite.at("chart1.png"));
    AddChart(u"Łódź \"Q1\" 🙂", u"chart2.png", kNewSite.at("chart2.png"));
    auto table = std::make_unique<CMyReport>();
    table->SetValueByName(LoadDashboardString(IDS_REPORT_TYPE), u"390");
    doc_.m_arrReports.Add(std::move(table));
    auto css = std::make_unique<CFileDependency>();
    css->m_strName = u"style.css";
    css->m_data = {'x'};
    css->m_nSize = 1;
    doc_.m_arrFileDependencies.Add(std::move(css));
    WriteBytes(folder + u"/style.css", kNewSite.at("style.css"));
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
    std::vector<std::string> argv = {"/usr/bin/python3", std::string(ENGINE_TEST_DIR) + "/failing_ftp_fixture.py", site_.string()};
    argv.insert(argv.end(), mode.begin(), mode.end());
    EXPECT_TRUE(peer.Start(argv, home_.Path() / "ftp.out")) << pelmaris::testing_peers::ReadAll(home_.Path() / "ftp.out.err");
    TaskMap task;
    task.SetAt(u"typetask", u"ftp");
    task.SetAt(u"server", u"127.0.0.1");
    task.SetAt(u"port", CString(std::to_string(peer.Port())));
    task.SetAt(u"username", u"u");
    task.SetAt(u"password", u"p w");
    task.SetAt(u"uploadDependencies", u"1");
    task.SetAt(u"destFile", u"/[pelmarisvariable:projectname].htm");
    return task;
  }

  void ExpectGoodRunPublishesTheNewSite(TaskMap task) {
    LayOldSite();
    EXPECT_TRUE(RunTask(variables_, &doc_, task, home_.File("good.log"), true)) << ReadBytes(home_.File("good.log"));
    EXPECT_EQ(Listed(Snapshot(site_)), Listed(kNewSite));
  }

  TempHome home_;
  CDashboardDoc doc_;
  VariableMap variables_;
  fs::path site_;
};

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
      // Everything is up, but nothing may be renamed, not even the last run's first picture.
      {{"no-rename"}, "", {"FTP quote error.", "refused to rename the uploaded files into place: QUOT string not accepted: RNFR chart1.png\r\n"}},
      // The second picture, or the page, cannot be renamed: what was renamed before is put back.
      {{"refuse-rnfr", "chart2"}, "", {"refused to rename the uploaded files into place: QUOT string not accepted: RNFR chart2.png\r\n"}},
      {{"refuse-rnfr", "Ørsted"}, "", {"QUOT string not accepted: RNFR Ørsted Q1.htm\r\n"}},
      // A folder stands where the first picture goes; then, without it, a good run.
      {{"none"}, "chart1.png", {"refused to rename the uploaded files into place: QUOT string not accepted: RNTO chart1.png\r\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode[0]);
    LayOldSite(c.folder_at);
    pelmaris::testing_peers::LoopbackPeer peer;
    const TaskMap task = FtpTask(peer, c.mode);
    ExpectFailureLeavesTheSite(task, c.logged);
    if (c.mode[0] == "none") ExpectGoodRunPublishesTheNewSite(task);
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

}  // namespace

/*
 * These tests drive the publishing of a rendered dashboard: copying to a folder, FTP uploads
 * through curl, mail scripts and the clearing of a dead run's files. The builders of commands,
 * scripts and messages are judged by the text they return, while RunTask works on real temporary
 * folders and is judged by its result, the files it leaves and its log. The Publishing fixture
 * assembles the document by hand, so most cases need no rendering. Many log checks compare the
 * whole text, so wording, line order and CRLF endings all count, and a log must hold one run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dashboard/engine/DeadRunFiles.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/ReportRenderer.h"
#include "dashboard/engine/RunTask.h"
#include "dashboard/resources/DashboardStrings.h"
#include "dashboard/engine/tests/engine_test_support.h"
#include "platform/core/ui_services.h"

namespace {

// Pairs hold pointers to literals, so a value made at run time, such as a path under the temporary
// home, is added by the test with SetAt afterwards.
TaskMap Task(std::initializer_list<std::pair<const char16_t*, const char16_t*>> values) {
  TaskMap task;
  for (const auto& [key, value] : values) task.SetAt(key, value);
  return task;
}

// Each row gives a task and a remote path with the URL and the curl config they must produce. The
// path is percent-encoded but keeps its slashes: "/Sales Q1/#1.htm" becomes
// "/Sales%20Q1/%231.htm", as a bare "#" would start a URL fragment. The setting ssl "1" changes
// the scheme from ftp to ftps.
TEST(CurlUpload, ArgvAndConfigTable) {
  const struct {
    TaskMap task;
    const char16_t* remote;
    const char16_t* url;
    const char* config;
  } cases[] = {
      {Task({{u"server", u"ftp.test"}}), u"/a.htm", u"ftp://ftp.test/a.htm", ""},
      {Task({{u"server", u"ftp.test"}, {u"port", u"2121"}, {u"username", u"u"}, {u"password", u"p w\"\\"}}), u"/a.htm",
       u"ftp://ftp.test:2121/a.htm", "user = \"u:p w\\\"\\\\\"\n"},
      {Task({{u"server", u"127.0.0.1"}, {u"ssl", u"1"}}), u"/Sales Q1/#1.htm", u"ftps://127.0.0.1/Sales%20Q1/%231.htm", ""},
      // The settings dialog accepts a port with blanks at its ends, so the upload must too.
      {Task({{u"server", u"ftp.test"}, {u"port", u" 2121 "}}), u"/a.htm", u"ftp://ftp.test:2121/a.htm", ""},
  };
  for (const auto& c : cases) {
    const CurlUpload upload = BuildCurlUploads(u"/usr/bin/curl", c.task, {{u"/tmp/page.htm", c.remote}});
    EXPECT_TRUE(upload.error.IsEmpty()) << upload.error.ToUtf8();
    // With "-K -" curl reads its config from standard input, which keeps the user name and
    // password out of the argument list that other processes can see. "--fail-early" stops curl at
    // the first failed transfer instead of going on to the next one.
    const std::vector<CString> argv{u"/usr/bin/curl", u"-sS", u"-K", u"-", u"--fail-early", u"-T", u"/tmp/page.htm", u"--url", c.url};
    EXPECT_EQ(upload.argv, argv) << CString(c.url).ToUtf8();
    EXPECT_EQ(upload.config, c.config);
  }
}

// A bad setting comes back as an error text with an empty argument list, so there is no command to
// start. 70000 is all digits but lies above 65535, the highest port. The line break in the last
// password would end the quoted config line and let "url = x" be read as a curl option of its own.
TEST(CurlUpload, BadValuesAreRefusedBeforeCurlRuns) {
  const struct {
    TaskMap task;
    const char* error;
  } cases[] = {
      {Task({{u"server", u"ftp.test"}, {u"port", u"21x"}}), "The port is not valid: \"21x\""},
      {Task({{u"server", u"ftp.test"}, {u"port", u"70000"}}), "The port is not valid: \"70000\""},
      {Task({{u"server", u"ftp.test/x"}}), "The server name is not valid: \"ftp.test/x\""},
      {Task({{u"server", u"ftp test"}}), "The server name is not valid: \"ftp test\""},
      // A colon would give the URL a second port; brackets are a curl URL pattern.
      {Task({{u"server", u"ftp.test:99"}, {u"port", u"21"}}), "The server name is not valid: \"ftp.test:99\""},
      {Task({{u"server", u"ftp[1-9].test"}}), "The server name is not valid: \"ftp[1-9].test\""},
      {Task({{u"server", u"ftp.test"}, {u"username", u"u"}, {u"password", u"p\nurl = x"}}), "The user name or password holds a line break."},
  };
  for (const auto& c : cases) {
    const CurlUpload upload = BuildCurlUploads(u"curl", c.task, {{u"/tmp/page.htm", u"/a.htm"}});
    EXPECT_EQ(upload.error.ToUtf8(), c.error);
    EXPECT_TRUE(upload.argv.empty());
  }
}

// The remote path is joined directly to host and port, so without a leading slash it would alter
// them: "ftp.test:21" followed by "99/x.htm" would name port 2199, and a path starting with "@"
// would turn the configured host into login data for another host. An empty path is refused by the
// same rule.
TEST(CurlUpload, TheDestinationIsAPathOnTheConfiguredHostAndPort) {
  const TaskMap task = Task({{u"server", u"ftp.test"}, {u"port", u"21"}});
  for (const char16_t* remote : {u".attacker.test/index.htm", u"99/x.htm", u"@evil.test/x.htm", u"x.htm", u""}) {
    const CurlUpload upload = BuildCurlUploads(u"curl", task, {{u"/tmp/page.htm", remote}});
    EXPECT_EQ(upload.error.ToUtf8(), "The FTP destination must be a path beginning with \"/\": \"" + CString(remote).ToUtf8() + "\"");
    EXPECT_TRUE(upload.argv.empty());
  }
  // A path that does start with a slash may contain such characters. The colon and the "@" are
  // encoded as %3A and %40, so they remain part of the path and host and port stay as configured.
  const CurlUpload upload = BuildCurlUploads(u"curl", task, {{u"/tmp/page.htm", u"//other.test:99/@x.htm"}});
  // One file was passed, so its URL is the last argument.
  EXPECT_EQ(upload.argv.back(), CString(u"ftp://ftp.test:21//other.test%3A99/%40x.htm"));
}

TEST(CurlUpload, ExitTexts) {
  EXPECT_EQ(CurlExitText(6).ToUtf8(), "Couldn't resolve host. The given remote host was not resolved.");
  EXPECT_EQ(CurlExitText(3).ToUtf8(), "The URL was not properly formatted.");
  EXPECT_EQ(CurlExitText(67).ToUtf8(), "The remote server denied Pelmaris to login");
  // Codes without a text of their own, a negative one included, share one fallback. The code is
  // streamed so that a failure shows which pass of the loop it came from.
  for (int none : {-1, 4, 10, 57, 85}) EXPECT_EQ(CurlExitText(none).ToUtf8(), "Unknown error") << none;
}

// A rendered document by hand: a page, one chart picture, one table, one embedded file.
class Publishing : public ::testing::Test {
 protected:
  // The page, the picture and the reports are put in place directly, as a finished render would
  // leave them. Tests rely on the order: report 0 has the picture, report 1 has a table and no
  // picture, and embedded file 0 is style.css.
  void SetUp() override {
    folder_ = doc_.m_strTempFolder;
    WriteBytes(folder_ + u"/result.htm", "<html>page</html>");
    auto chart = std::make_unique<CMyReport>();
    // The quotes show how a name is carried into its surroundings: the log prints them as they
    // are, while a mail script has to double them.
    chart->SetValue(IDS_NAME, u"Sales \"by\" store");
    chart->m_strImageFileName = u"chart1.png";
    chart->m_strImagePath = folder_ + u"/chart1.png";
    // The file has to exist on disk because a copy run reads the picture from m_strImagePath.
    WriteBytes(chart->m_strImagePath, "PNG1");
    doc_.m_arrReports.Add(std::move(chart));
    auto table = std::make_unique<CMyReport>();
    table->SetValueByName(LoadDashboardString(IDS_REPORT_TYPE), u"390");
    table->SetValue(IDS_NAME, u"Table");
    table->m_strTableHtml = u"<table class=\"t\"><tr><td>1</td></tr></table>";
    doc_.m_arrReports.Add(std::move(table));
    EmbedFile(doc_, u"style.css", "body");
    variables_.SetAt(u"projectname", u"Sales");
  }

  // Members are built in this order and destroyed in reverse, so the temporary home is there
  // before the document is made and outlives it.
  TempHome home_;
  CDashboardDoc doc_;
  CString folder_;
  VariableMap variables_;
};

TEST_F(Publishing, CopyPutsPageWithVariableNameAndPicturesIntoTheFolder) {
  // The destination folder must be made first, since a copy run does not create it.
  std::filesystem::create_directories(home_.Path() / "out");
  TaskMap task = Task({{u"typetask", u"copy"}, {u"copyDependenciesToo", u"0"}});
  // The variable in the destination is replaced before the file is written: projectname is
  // "Sales", so the page lands in out/Sales.htm. The picture goes to the same folder under its own
  // file name.
  task.SetAt(u"destFile", home_.Folder() + u"/out/[pelmarisvariable:projectname].htm");
  EXPECT_TRUE(RunTask(variables_, &doc_, task, home_.File("run.log"), true));
  EXPECT_EQ(ReadBytes(home_.File("out/Sales.htm")), "<html>page</html>");
  EXPECT_EQ(ReadBytes(home_.File("out/chart1.png")), "PNG1");
  // With copyDependenciesToo at "0" the embedded file stays behind, but the picture is still
  // copied because the page shows it.
  EXPECT_FALSE(std::filesystem::exists(home_.Path() / "out/style.css"));
  const std::string out = home_.Folder().ToUtf8() + "/out/";
  EXPECT_EQ(ReadBytes(home_.File("run.log")), "Copied to \"" + out + "Sales.htm\"\r\nCopied to \"" + out + "chart1.png\"\r\n");
  task.SetAt(u"copyDependenciesToo", u"1");
  // A second log file keeps the lines of the first run out of this check.
  EXPECT_TRUE(RunTask(variables_, &doc_, task, home_.File("run2.log"), true));
  EXPECT_EQ(ReadBytes(home_.File("out/style.css")), "body");
  EXPECT_NE(ReadBytes(home_.File("run2.log")).find("Copied to \"" + out + "style.css\"\r\n"), std::string::npos);
}

TEST_F(Publishing, ACopyThatCannotWriteThePageWritesNothingAnywhere) {
  // The destination names a folder: the folder around it must not get the pictures.
  std::filesystem::create_directories(home_.Path() / "out/page.htm");
  TaskMap task = Task({{u"typetask", u"copy"}, {u"copyDependenciesToo", u"1"}});
  task.SetAt(u"destFile", home_.Folder() + u"/out/page.htm");
  // The page comes first, and its failure ends the run before a picture or embedded file is
  // written.
  EXPECT_FALSE(RunTask(variables_, &doc_, task, home_.File("run.log"), true));
  EXPECT_FALSE(std::filesystem::exists(home_.Path() / "out/chart1.png"));
  EXPECT_FALSE(std::filesystem::exists(home_.Path() / "out/style.css"));
  // The folder that blocks the page must be untouched too, with no partly written file inside it.
  EXPECT_TRUE(std::filesystem::is_empty(home_.Path() / "out/page.htm"));
  const std::string log = ReadBytes(home_.File("run.log"));
  // rfind with position 0 can match only at the start of the text, so this checks what the log
  // begins with. The rest is left open and is printed on failure.
  EXPECT_EQ(log.rfind("Could not copy\r\n\r\n\"", 0), 0u) << log;
  EXPECT_EQ(log.find("Copied to"), std::string::npos) << log;
}

// As cp does: the page goes through a link to the file it names, and the link stays a link.
TEST_F(Publishing, CopyWritesThroughALinkAtTheDestinationOrRefusesABrokenOne) {
  namespace fs = std::filesystem;
  fs::create_directories(home_.Path() / "out");
  fs::create_directories(home_.Path() / "site");
  WriteBytes(home_.File("site/Łódź page.htm"), "old page");
  // A relative link target is resolved from the folder of the link, so "../site" seen from out/ is
  // the site folder in the home. The name has a space and letters outside ASCII to show that both
  // survive the way through the link.
  fs::create_symlink("../site/Łódź page.htm", home_.Path() / "out/page.htm");
  TaskMap task = Task({{u"typetask", u"copy"}});
  task.SetAt(u"destFile", home_.Folder() + u"/out/page.htm");
  EXPECT_TRUE(RunTask(variables_, &doc_, task, home_.File("run.log"), true)) << ReadBytes(home_.File("run.log"));
  EXPECT_TRUE(fs::is_symlink(home_.Path() / "out/page.htm"));
  EXPECT_EQ(ReadBytes(home_.File("site/Łódź page.htm")), "<html>page</html>");
  EXPECT_EQ(ReadBytes(home_.File("out/chart1.png")), "PNG1");
  EXPECT_EQ(std::distance(fs::directory_iterator(home_.Path() / "site"), fs::directory_iterator()), 1);  // nothing left beside it

  // Starting again with an empty folder removes the picture of the first run, so the check for
  // chart1.png below speaks of the second run alone.
  fs::remove_all(home_.Path() / "out");
  fs::create_directories(home_.Path() / "out");
  fs::create_symlink("../site/missing.htm", home_.Path() / "out/page.htm");
  EXPECT_FALSE(RunTask(variables_, &doc_, task, home_.File("broken.log"), true));
  // The message names the link the user configured, not the missing file it points to.
  EXPECT_NE(ReadBytes(home_.File("broken.log")).find("/out/page.htm\" \r\n\r\nerror 2: No such file or directory"), std::string::npos)
      << ReadBytes(home_.File("broken.log"));
  EXPECT_FALSE(fs::exists(home_.Path() / "site/missing.htm"));
  EXPECT_FALSE(fs::exists(home_.Path() / "out/chart1.png"));

  // At the window the message comes once no temporary file of the run is left in the folder:
  // a message left open, or a program ended there, leaves none behind.
  std::vector<std::string> at_message;
  CDashboardServices services;
  services.interactiveWorkRunner = WorkOnAnotherThread;
  doc_.SetServices(services);
  auto& ui = pelmaris::core::GetHeadlessUiServices();
  // The sink is called when the message is issued and lists the folder at that moment. A check
  // after RunTask returns could not tell whether the clearing came before or after the message.
  ui.SetLogSink([&](std::string_view) {
    for (const auto& entry : fs::directory_iterator(home_.Path() / "out")) at_message.push_back(entry.path().filename().string());
  });
  // The last argument is false here, which is the run at the window with a message, unlike the
  // true passed elsewhere.
  EXPECT_FALSE(RunTask(variables_, &doc_, task, home_.File("window.log"), false));
  // The sink refers to local variables of this test and the UI services object outlives them, so
  // the sink has to be taken out before the test ends.
  ui.SetLogSink({});
  // The broken link is the one entry left. An exact match also shows that a single message was
  // issued, as a second one would have added the name again.
  EXPECT_EQ(at_message, std::vector<std::string>{"page.htm"});
}

// Page, pictures and embedded files that go to one name: the page takes its name first, then
// the first chart's picture; every file left out is named once, and each published file is
// logged once. An embedded file named like the rendered page stays the embedded file.
TEST_F(Publishing, EveryNameOfACopiedSiteHoldsOneFileTheFirstThatGoesThere) {
  auto second = std::make_unique<CMyReport>();
  second->SetValue(IDS_NAME, u"Second");
  // No image path is set: this report loses the name chart1.png to the first report, so its
  // picture is not needed.
  second->m_strImageFileName = u"chart1.png";
  doc_.m_arrReports.Add(std::move(second));
  EmbedFile(doc_, u"chart1.png", "embedded picture");
  EmbedFile(doc_, u"page.htm", "embedded page");
  // The rendered page is called result.htm in the temporary folder but is published as page.htm
  // here, so the name result.htm is free at the destination and the embedded file gets it.
  EmbedFile(doc_, u"result.htm", "embedded result");
  TaskMap task = Task({{u"typetask", u"copy"}, {u"copyDependenciesToo", u"1"}});
  const std::string out = home_.Path().string() + "/out/";
  std::filesystem::create_directories(out);
  task.SetAt(u"destFile", CString(out + "page.htm"));
  // Files left out because of a name clash are reported in the log but do not make the run fail.
  EXPECT_TRUE(RunTask(variables_, &doc_, task, home_.File("run.log"), true)) << ReadBytes(home_.File("run.log"));
  EXPECT_EQ(Snapshot(home_.Path() / "out"), (Tree{{"chart1.png", "PNG1"}, {"page.htm", "<html>page</html>"}, {"result.htm", "embedded result"},
                                                  {"style.css", "body"}}));
  const std::string log = ReadBytes(home_.File("run.log"));
  // Published files are logged first, in the order page, picture, embedded files, and the files
  // left out follow. Each of those lines names both the loser and the file that holds the name,
  // along with the full destination path.
  const std::string expected = "Copied to \"" + out + "page.htm\"\r\nCopied to \"" + out + "chart1.png\"\r\nCopied to \"" + out +
                               "style.css\"\r\nCopied to \"" + out + "result.htm\"\r\n"
                               "The picture of the report \"Second\" was not published: the picture of the report \"Sales \"by\" store\" goes to "
                               "the same name \"" + out + "chart1.png\".\r\n"
                               "The embedded file \"chart1.png\" was not published: the picture of the report \"Sales \"by\" store\" goes to the "
                               "same name \"" + out + "chart1.png\".\r\n"
                               "The embedded file \"page.htm\" was not published: the page goes to the same name \"" + out + "page.htm\".\r\n";
  EXPECT_EQ(log, expected);
}

// The render never lets one of its files take another's place: an embedded file named like the
// page is written apart, and the preview beside the page gets only the embedded files whose
// names no rendered file has; a report whose names the page or a report before it has renders
// in a folder of its own.
TEST(RenderedFiles, NoRenderedFileTakesAnothersPlace) {
  TempHome home;
  CDashboardDoc doc;
  doc.DeleteContents();
  EmbedFile(doc, u"result.htm", "embedded result");
  EmbedFile(doc, u"logo.png", "logo");
  EmbedFile(doc, u"chart.png", "embedded chart");
  // The first two reports ask for the same picture name, and the third asks for the name of the
  // page itself.
  for (const char16_t* image : {u"chart", u"chart", u"result"}) {
    auto chart = std::make_unique<CMyReport>();
    chart->SetValue(IDS_REPORT_TYPE, u"395");  // renders the picture tag without a cube
    chart->SetValue(IDS_IMAGE_FILENAME, image);
    chart->SetValue(IDS_PORTLET_TEMPLATE, u"");
    doc.m_arrReports.Add(std::move(chart));
  }
  VariableMap variables;
  doc.BuildVariableMap(variables);
  doc.RenderAll(variables, home.File("render.log"));
  // The page's own place must hold the page. The embedded file of that name is found in the
  // embedded files folder instead, as the next check shows.
  EXPECT_NE(ReadBytes(doc.m_strTempFolder + u"/result.htm"), "embedded result");
  EXPECT_EQ(ReadBytes(doc.GetEmbeddedFilesFolder() + u"/result.htm"), "embedded result");
  EXPECT_EQ(ReadBytes(doc.m_strTempFolder + u"/logo.png"), "logo");
  // Either no chart.png exists beside the page or it has other content. Both are accepted, since a
  // report without a cube need not produce a picture; what must not happen is the embedded file
  // standing in for it.
  EXPECT_FALSE(std::filesystem::exists((doc.m_strTempFolder + u"/chart.png").ToUtf8()) &&
               ReadBytes(doc.m_strTempFolder + u"/chart.png") == "embedded chart");
  // The third report is checked by its page path, because its clash is with result.htm and not
  // with a picture.
  const std::vector<CString> pictures = {doc.m_arrReports[0]->m_strImagePath, doc.m_arrReports[1]->m_strImagePath,
                                         doc.m_arrReports[2]->m_strPagePath};
  // The first report keeps the top folder. The others move to reports/ and their position counted
  // from 1, so index 1 gives reports/2 and index 2 gives reports/3.
  EXPECT_EQ(pictures, (std::vector<CString>{doc.m_strTempFolder + u"/chart.png", doc.m_strTempFolder + u"/reports/2/chart.png",
                                            doc.m_strTempFolder + u"/reports/3/result.htm"}));
}

TEST_F(Publishing, CopyToAMissingFolderLogsTheSystemErrorAndFails) {
  TaskMap task = Task({{u"typetask", u"copy"}});
  task.SetAt(u"destFile", home_.Folder() + u"/missing/page.htm");
  // The missing folder is an error to report, not something the run creates. Error 2 is the
  // system's ENOENT.
  EXPECT_FALSE(RunTask(variables_, &doc_, task, home_.File("run.log"), true));
  const std::string log = ReadBytes(home_.File("run.log"));
  EXPECT_EQ(log.rfind("Could not copy\r\n\r\n\"", 0), 0u) << log;
  EXPECT_NE(log.find("error 2: No such file or directory"), std::string::npos) << log;
}

TEST_F(Publishing, UnknownTaskTypeIsLoggedAsAFailure) {
  TaskMap task = Task({{u"typetask", u"fax"}});
  // A type that matches no known task must return false and leave a reason in the log, so that a
  // misspelt setting does not pass as a finished task.
  EXPECT_FALSE(RunTask(variables_, &doc_, task, home_.File("run.log"), true));
  EXPECT_EQ(ReadBytes(home_.File("run.log")), "Unknown task type: fax\r\n");
}

TEST_F(Publishing, MissingCurlIsLoggedThenUnknownError) {
  // A PATH without curl, as on a machine that lacks it.
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The home folder holds no curl, so the search through PATH finds nothing.
  setenv("PATH", home_.Folder().ToUtf8().c_str(), 1);
  TaskMap task = Task({{u"typetask", u"ftp"}, {u"server", u"127.0.0.1"}, {u"destFile", u"/a.htm"}});
  EXPECT_FALSE(RunTask(variables_, &doc_, task, home_.File("run.log"), true));
  // PATH belongs to the whole test process, so it is put back before the checks and later tests
  // see the usual value.
  setenv("PATH", saved_path.c_str(), 1);
  // The lines come from different levels: the failed search with the program name, the general
  // exit text, then the upload that failed. The picture is named "/chart1.png" because it goes to
  // the folder of the destination "/a.htm".
  EXPECT_EQ(ReadBytes(home_.File("run.log")),
            "Could not find curl:\r\ncurl\r\nUnknown error\r\n"
            "The upload of \"/chart1.png\" to the FTP server 127.0.0.1 failed: curl could not be started\r\n");
}

// Every line gets its own "\n", so a test can search for text that spans several lines and so
// prove that they follow each other directly.
std::string Joined(const CStringArray& lines) {
  std::string out;
  for (int i = 0; i < lines.GetSize(); ++i) out += lines[i].ToUtf8() + "\n";
  return out;
}

TEST_F(Publishing, AnFtpDestinationThatIsNotAPathFailsBeforeCurlRuns) {
  // Run, curl would log its own failure (port 2199); the refusal comes first, also for a
  // destination that a variable supplies.
  variables_.SetAt(u"dest", u"99/x.htm");
  // The destination is judged after its variable is replaced: the setting itself starts with "[",
  // but the error quotes the resulting "99/x.htm".
  TaskMap task = Task({{u"typetask", u"ftp"}, {u"server", u"127.0.0.1"}, {u"port", u"21"}, {u"destFile", u"[pelmarisvariable:dest]"}});
  EXPECT_FALSE(RunTask(variables_, &doc_, task, home_.File("run.log"), true));
  EXPECT_EQ(ReadBytes(home_.File("run.log")), "The FTP destination must be a path beginning with \"/\": \"99/x.htm\"\r\n");
}

TEST_F(Publishing, AControlCharacterInAnyFtpSettingIsRefusedByNameBeforeAnyUpload) {
  // Run, curl would log its own failure (nothing listens on port 9): only the refusal is logged.
  variables_.SetAt(u"dest", u"x\r\ny.htm");
  const struct {
    const char16_t* key;
    const char16_t* value;
    // The name by which the log refers to the setting, which differs from its key in the task.
    const char* label;
  } cases[] = {
      {u"server", u"127.0.0.1\n", "FTP Server"},
      {u"port", u"9\r", "Port Number"},
      {u"username", u"u\nx", "Username"},
      {u"password", u"secret\u0001", "Password"},
      {u"destFile", u"/out\n/a.htm", "Destination File"},
      {u"destFile", u"/out/a\t.htm", "Destination File"},
      {u"destFile", u"/out/[pelmarisvariable:dest]", "Destination File"},
  };
  for (const auto& c : cases) {
    // Each case starts from a valid task and replaces one setting, so the refusal can only come
    // from that value. In the last case the line break arrives through the variable, which shows
    // that the check sees the replaced text.
    TaskMap task = Task({{u"typetask", u"ftp"}, {u"server", u"127.0.0.1"}, {u"port", u"9"}, {u"destFile", u"/out/a.htm"}});
    task.SetAt(c.key, c.value);
    const CString log = home_.File("ftp.log");
    // The cases share one log path, and the exact comparison needs the text of a single run.
    std::filesystem::remove(log.ToUtf8());
    EXPECT_FALSE(RunTask(variables_, &doc_, task, log, true));
    // The message gives the label and not the value, so a refused password is not written to the
    // log.
    EXPECT_EQ(ReadBytes(log), std::string("The FTP setting \"") + c.label + "\" holds a line break or another control character.\r\n");
  }
}

TEST_F(Publishing, ASentMailNamesItsServerRecipientsAndFiles) {
  WriteBytes(home_.File("to.txt"), "a@y.test\r\nØle <b@y.test>\r\n");
  // Without a port the text shows 25, or 465 with ssl "1"; a given port such as 587 is used as it
  // is. A line break in the recipients is printed as the visible characters \r\n, which keeps the
  // text on its line. A mail sends the page, the embedded files and the pictures, while a blogger
  // task lists the picture alone.
  const struct {
    TaskMap task;
    std::string expected;
  } cases[] = {
      {Task({{u"typetask", u"sendemail"}, {u"server", u"mx.test"}, {u"to", u"a@y.test; b@y.test"}}),
       "The mail was sent through the server mx.test:25 to: a@y.test; b@y.test\r\n"
       "Files sent: \"result.htm\", \"style.css\", \"chart1.png\""},
      {Task({{u"typetask", u"sendemail"}, {u"server", u"mx.test"}, {u"ssl", u"1"}, {u"to", u"a@y.test\r\nX-Evil: 1"}}),
       "The mail was sent through the server mx.test:465 to: a@y.test\\r\\nX-Evil: 1\r\n"
       "Files sent: \"result.htm\", \"style.css\", \"chart1.png\""},
      {Task({{u"typetask", u"blogger"}, {u"server", u"mx.test"}, {u"port", u"587"}, {u"to", u"post@blog.test"}}),
       "The reports were posted by mail through the server mx.test:587 to: post@blog.test\r\nFiles sent: \"chart1.png\""},
  };
  for (const auto& c : cases) EXPECT_EQ(MailSentText(doc_, c.task).ToUtf8(), c.expected);
  TaskMap listed = Task({{u"typetask", u"sendemail"}, {u"server", u"mx.test"}});
  // Square brackets around a path mean that the recipients are read from that file. Its lines are
  // joined with "; ", and the final line break adds no empty recipient.
  listed.SetAt(u"to", u"[" + home_.File("to.txt") + u"]");
  EXPECT_NE(MailSentText(doc_, listed).ToUtf8().find("to: a@y.test; Øle <b@y.test>\r\n"), std::string::npos);
}

TEST_F(Publishing, PicturesWithRefusedNamesAreNeverPublished) {
  // What a render made of the name "../outside" before names were checked first.
  CMyReport& chart = *doc_.m_arrReports[0];
  chart.m_strImageFileName = u"../outside.png";
  chart.m_strImagePath = folder_ + u"/../outside.png";
  // The picture really exists at this path, so the run is refused for the name and not for a
  // missing file.
  WriteBytes(chart.m_strImagePath, "NOT FOR PUBLISHING");
  std::filesystem::create_directories(home_.Path() / "out");
  TaskMap copy = Task({{u"typetask", u"copy"}});
  copy.SetAt(u"destFile", home_.Folder() + u"/out/page.htm");
  EXPECT_FALSE(RunTask(variables_, &doc_, copy, home_.File("run.log"), true));
  // Joined to the out folder, the name "../outside.png" would have ended up here, one level above
  // the destination.
  EXPECT_FALSE(std::filesystem::exists(home_.Path() / "outside.png"));
  // Picture names are checked before the first file is written, so even the page, which has a good
  // name, is not published.
  EXPECT_FALSE(std::filesystem::exists(home_.Path() / "out/page.htm"));
  EXPECT_EQ(ReadBytes(home_.File("run.log")),
            "Report \"Sales \"by\" store\": the image file name \"../outside.png\" is not a plain file name\r\n");
  // Both mail types attach pictures, so both have to refuse the name while the script is being
  // built.
  for (const char16_t* type : {u"sendemail", u"blogger"}) {
    TaskMap mail = Task({{u"typetask", type}, {u"server", u"mx"}, {u"to", u"a@y.test"}});
    CStringArray lines;
    CString error;
    EXPECT_FALSE(BuildMailScript(variables_, &doc_, mail, lines, error)) << Joined(lines);
    EXPECT_NE(error.Find(u"is not a plain file name"), -1) << error.ToUtf8();
  }
}

// An embedded file whose name rendering refused to write is no file the run may leave out.
TEST_F(Publishing, EmbeddedFilesWithRefusedNamesFailTheRunBeforeAnythingIsPublished) {
  doc_.m_arrFileDependencies[0]->m_strName = u"style\r\n.css";
  std::filesystem::create_directories(home_.Path() / "out");
  // The line break in the name is shown as visible \r\n characters, so the message remains one
  // line in the log.
  const CString refused = u"The embedded file \"style\\r\\n.css\" cannot be published: its name is not a plain file name";
  const TaskMap tasks[] = {
      Task({{u"typetask", u"copy"}, {u"copyDependenciesToo", u"1"}}),
      // Refused before curl runs: the server named would not answer.
      Task({{u"typetask", u"ftp"}, {u"uploadDependencies", u"1"}, {u"server", u"127.0.0.1"}, {u"port", u"1"}}),
  };
  // The task is copied on purpose: the list is const, and each type needs its own destination, a
  // local path for the copy and a path on the server for the upload.
  for (TaskMap task : tasks) {
    SCOPED_TRACE(TaskValue(task, u"typetask").ToUtf8());
    task.SetAt(u"destFile", TaskValue(task, u"typetask") == u"copy" ? home_.Folder() + u"/out/page.htm" : CString(u"/page.htm"));
    const CString log = home_.File("run.log");
    std::filesystem::remove(log.ToUtf8());
    EXPECT_FALSE(RunTask(variables_, &doc_, task, log, true));
    EXPECT_EQ(ReadBytes(log), refused.ToUtf8() + "\r\n");
    EXPECT_TRUE(std::filesystem::is_empty(home_.Path() / "out"));
  }
  // A mail has no setting here that leaves embedded files out, so the bad name stops it with the
  // same message.
  TaskMap mail = Task({{u"typetask", u"sendemail"}, {u"server", u"mx"}, {u"to", u"a@y.test"}});
  CStringArray lines;
  CString error;
  EXPECT_FALSE(BuildMailScript(variables_, &doc_, mail, lines, error)) << Joined(lines);
  EXPECT_EQ(error, refused);
  // Left at home, the file is no part of the run.
  TaskMap page_only = tasks[0];
  // With the embedded files switched off, the bad name no longer matters and the same document can
  // be published.
  page_only.SetAt(u"copyDependenciesToo", u"0");
  page_only.SetAt(u"destFile", home_.Folder() + u"/out/page.htm");
  EXPECT_TRUE(RunTask(variables_, &doc_, page_only, home_.File("page.log"), true)) << ReadBytes(home_.File("page.log"));
}

TEST_F(Publishing, MailPicturePartsCarryTheNameThePageAsksFor) {
  CMyReport& chart = *doc_.m_arrReports[0];
  chart.SetValue(IDS_REPORT_TYPE, u"395");  // renders the picture tag without a cube
  chart.SetValue(IDS_IMAGE_FILENAME, u"Sales Q1 #2 50%");
  chart.SetValue(IDS_PORTLET_TEMPLATE, u"");
  ASSERT_TRUE(RenderReport(&chart, folder_, &variables_));
  const CString& portlet = chart.m_strPortletHtml;
  // The 5 skips the characters of src=" so that the position is the first one of the name; the
  // text up to the next quote is the name the page asks for.
  const int src = portlet.Find(u"src=\"") + 5;
  const std::string name = portlet.Mid(src, portlet.Find(u'"', src) - src).ToUtf8();
  // Space, "#" and "%" are encoded as %20, %23 and %25, so a browser or mail program reads them as
  // part of the name.
  EXPECT_EQ(name, "Sales%20Q1%20%232%2050%25.png");
  TaskMap task = Task({{u"typetask", u"sendemail"}, {u"server", u"mx"}, {u"to", u"a@y.test"}});
  CStringArray lines;
  CString error;
  ASSERT_TRUE(BuildMailScript(variables_, &doc_, task, lines, error)) << error.ToUtf8();
  const std::string script = Joined(lines);
  // The file is opened by its real name on disk, but the part name and the Content-ID must equal
  // the encoded name in the page, or the picture would not be matched to its tag. The picture is
  // part 1 because the embedded style.css takes part 0.
  for (const std::string& expected : {
           "Set objBP_1 = objCDO.AddRelatedBodyPart(\"file://" + folder_.ToUtf8() + "/Sales Q1 #2 50%.png\",\"" + name + "\", CdoReferenceTypeName)\n",
           "objBP_1.Fields.Item(\"urn:schemas:mailheader:CONTENT-ID\") = \"<" + name + ">\"\n"}) {
    EXPECT_NE(script.find(expected), std::string::npos) << expected << "\n---\n" << script;
  }
}

TEST_F(Publishing, SendEmailScriptRelatedPartsAndEscapedValues) {
  // A second embedded file shows how parts are numbered: embedded files come first as 0 and 1, and
  // the picture follows as 2.
  auto second = std::make_unique<CFileDependency>();
  second->m_strName = u"logo.gif";
  second->m_data = {'G'};
  second->m_nSize = 1;
  doc_.m_arrFileDependencies.Add(std::move(second));
  TaskMap task = Task({{u"typetask", u"sendemail"}, {u"server", u"mx.test"}, {u"ssl", u"1"}, {u"username", u"u\"x"},
                       {u"password", u"p\"w"}, {u"from", u"Desk \"A\""}, {u"replyTo", u"d@x.test"}, {u"to", u"a@y.test"},
                       {u"subject", u"[pelmarisvariable:projectname] \"Q1\"\r\nX"}, {u"sendMethod", u"0"}});
  CStringArray lines;
  CString error;
  ASSERT_TRUE(BuildMailScript(variables_, &doc_, task, lines, error)) << error.ToUtf8();
  const std::string script = Joined(lines);
  const std::string ns = "\"http://schemas.microsoft.com/cdo/configuration/";
  // Values pass through up to two layers of quoting. The sender Desk "A" first becomes the mail
  // phrase "Desk \"A\"" with backslashes, then the script literal doubles every quote. A line
  // break cannot stand inside a script literal, so the subject is split there and joined with
  // vbCrLf. With ssl on and no port given, 465 is used.
  for (const std::string& expected : {
           "objMailConfig.Fields.Item(" + ns + "smtpserverport\") = 465\n",
           "objMailConfig.Fields.Item(" + ns + "sendusername\") = \"u\"\"x\"\n",
           "objMailConfig.Fields.Item(" + ns + "sendpassword\") =   \"p\"\"w\"\n",
           "objMailConfig.Fields.Item(" + ns + "smtpusessl\") = 1\n",
           std::string("objCDO.From = \"\"\"Desk \\\"\"A\\\"\"\"\" <d@x.test>\"\n"),
           std::string("objCDO.Subject = \"Sales \"\"Q1\"\"\" & vbCrLf & \"X\"\n"),
           "Set objBP_0 = objCDO.AddRelatedBodyPart(\"file://" + folder_.ToUtf8() + "/files/style.css\",\"style.css\", CdoReferenceTypeName)\n",
           std::string("objBP_1.Fields.Item(\"urn:schemas:mailheader:CONTENT-ID\") = \"<logo.gif>\"\n"),
           std::string("Set objBP_2 = objCDO.AddRelatedBodyPart(\"file://") + folder_.ToUtf8() + "/chart1.png\",\"chart1.png\", CdoReferenceTypeName)\n",
           std::string("objCDO.To = \"a@y.test\"\nobjCDO.Send\nWScript.Quit 1\n")}) {
    EXPECT_NE(script.find(expected), std::string::npos) << expected << "\n---\n" << script;
  }
  // Two embedded files and one picture make three parts, and nothing is attached twice.
  EXPECT_EQ(script.find("objBP_3"), std::string::npos);
}

TEST_F(Publishing, PortsAuthenticationAndRecipientsTable) {
  const std::string ns = "objMailConfig.Fields.Item(\"http://schemas.microsoft.com/cdo/configuration/";
  // The rows cover three rules. A blank port counts as none and gives 25, and a given port
  // overrides the ssl default. With noAuthentication the login is left out even if a user name is
  // set. A sendMethod of "1" puts all recipients in Bcc of one mail, and "2" sends one mail to
  // each.
  const struct {
    TaskMap task;
    std::vector<std::string> present;
    // Texts that must not occur in the script, for example the login fields when authentication is
    // off.
    std::vector<std::string> absent;
  } cases[] = {
      {Task({{u"server", u"mx"}, {u"ssl", u"0"}, {u"port", u"  "}, {u"to", u"a@y"}}), {ns + "smtpserverport\") = 25\n"}, {}},
      {Task({{u"server", u"mx"}, {u"ssl", u"1"}, {u"port", u" 587 "}, {u"to", u"a@y"}}), {ns + "smtpserverport\") = 587\n"}, {}},
      {Task({{u"server", u"mx"}, {u"noAuthentication", u"1"}, {u"username", u"u"}, {u"to", u"a@y"}}),
       {ns + "smtpauthenticate\") = 0\n"}, {"sendusername", "sendpassword"}},
      {Task({{u"server", u"mx"}, {u"sendMethod", u"1"}, {u"to", u"a@y; b@y"}}), {"objCDO.Bcc = \"a@y; b@y\"\nobjCDO.Send\n"}, {"objCDO.To"}},
      {Task({{u"server", u"mx"}, {u"sendMethod", u"2"}, {u"to", u"a@y; b@y,\r\nc@y\n;;"}}),
       {"objCDO.To = \"a@y\"\nobjCDO.Send\nobjCDO.To = \"b@y\"\nobjCDO.Send\nobjCDO.To = \"c@y\"\nobjCDO.Send\nWScript.Quit 1\n"}, {}},
      // A quoted name's comma parts nothing: one mail to each whole recipient.
      {Task({{u"server", u"mx"}, {u"sendMethod", u"2"}, {u"to", u"\"Doe, John\" <j@x.test>, k@x.test"}}),
       {"objCDO.To = \"\"\"Doe, John\"\" <j@x.test>\"\nobjCDO.Send\nobjCDO.To = \"k@x.test\"\nobjCDO.Send\nWScript.Quit 1\n"}, {}},
  };
  for (const auto& c : cases) {
    // The rows are const, so a copy takes the task type they all share.
    TaskMap task = c.task;
    task.SetAt(u"typetask", u"sendemail");
    CStringArray lines;
    CString error;
    ASSERT_TRUE(BuildMailScript(variables_, &doc_, task, lines, error)) << error.ToUtf8();
    const std::string script = Joined(lines);
    for (const auto& text : c.present) EXPECT_NE(script.find(text), std::string::npos) << text << "\n---\n" << script;
    for (const auto& text : c.absent) EXPECT_EQ(script.find(text), std::string::npos) << text;
  }
}

TEST_F(Publishing, RecipientsFileAndRecipientErrors) {
  WriteBytes(home_.File("to.txt"), "a@y.test\r\n\r\nb@y.test\r\n");
  TaskMap task = Task({{u"typetask", u"sendemail"}, {u"server", u"mx"}});
  task.SetAt(u"to", u"[" + home_.File("to.txt") + u"]");
  CStringArray lines;
  CString error;
  ASSERT_TRUE(BuildMailScript(variables_, &doc_, task, lines, error));
  // The blank line in the file stays as an empty entry between the two addresses when they go into
  // one To line.
  EXPECT_NE(Joined(lines).find("objCDO.To = \"a@y.test; ; b@y.test\"\n"), std::string::npos) << Joined(lines);

  // A list made of separators and blanks, such as " ;, ", holds no recipient and is refused. Port
  // and server names follow the same rules as an upload, with the same error texts.
  const struct {
    CString to;
    CString server;
    CString port;
    std::string error;
  } cases[] = {
      {u"[" + home_.File("gone.txt") + u"]", u"mx", u"", "Could not find the recipients file: " + home_.File("gone.txt").ToUtf8()},
      {u" ;, ", u"mx", u"", "No recipients."},
      {u"a@y", u"mx", u"21x", "The port is not valid: \"21x\""},
      {u"a@y", u"mx/x", u"", "The server name is not valid: \"mx/x\""},
      {u"a@y", u"m x", u"", "The server name is not valid: \"m x\""},
  };
  for (const auto& c : cases) {
    TaskMap bad = Task({{u"typetask", u"sendemail"}});
    bad.SetAt(u"to", c.to);
    bad.SetAt(u"server", c.server);
    bad.SetAt(u"port", c.port);
    // The lines of the successful build above are passed in again, so after a refusal the error
    // text is what counts here.
    EXPECT_FALSE(BuildMailScript(variables_, &doc_, bad, lines, error));
    EXPECT_EQ(error.ToUtf8(), c.error);
  }
}

TEST_F(Publishing, BloggerScriptOneMailPerReport) {
  TaskMap task = Task({{u"typetask", u"blogger"}, {u"server", u"mx"}, {u"to", u"post@blog.test"}});
  CStringArray lines;
  CString error;
  ASSERT_TRUE(BuildMailScript(variables_, &doc_, task, lines, error));
  const std::string script = Joined(lines);
  // The chart report is sent as an attachment with empty contents, while the table report carries
  // its HTML in the contents with the quotes doubled for the script. The report name is the
  // subject of its mail.
  for (const std::string& expected : {
           std::string("objCDO.Subject = \"Sales \"\"by\"\" store\"\nobjCDO.AddAttachment \"") + folder_.ToUtf8() + "/chart1.png\"\ncontents = \"\"\n",
           std::string("objCDO.Subject = \"Table\"\ncontents = \"<table class=\"\"t\"\"><tr><td>1</td></tr></table>\" & \"<BR>\" & \"\"\n"),
           std::string("'***************************************************\nWScript.Quit 1\n")}) {
    EXPECT_NE(script.find(expected), std::string::npos) << expected << "\n---\n" << script;
  }
}

}  // namespace

// A check the server cannot answer stops the clearing: what may be left is every file found
// there and every one not yet looked at, and nothing moves.
TEST(DeadRunClearing, AnUnanswerableCheckNamesWhatMayBeLeftAndMovesNothing) {
  // The three names are the file itself, its ".new" name and its ".old" name. The one check that
  // fails concerns the second file, so there is something both before and after it in the search.
  const std::vector<PublishingTurn::File> files = {{u"a.htm", u".a.new", u".a.old"}, {u"b.png", u".b.new", u".b.old"}};
  // Counts moves and removals together, so a single zero proves that neither was tried.
  int moves = 0;
  DeadRunFiles io;
  // Of the names asked about, .a.new is there and .b.new gets no answer; anything else would be
  // reported as absent.
  io.find = [](const CString& path, CString& why) {
    if (path == u"/site/.b.new") {
      why = u"421 busy";
      return DeadRunFile::unknown;
    }
    return path == u"/site/.a.new" ? DeadRunFile::present : DeadRunFile::absent;
  };
  io.move = [&moves](const CString&, const CString&) { return ++moves > 0; };
  io.remove = [&moves](const std::vector<CString>&) { ++moves; return CString(); };
  CString text;
  EXPECT_FALSE(ClearDeadRun(u"/site", files, io, text));
  EXPECT_EQ(moves, 0);
  EXPECT_NE(text.Find(u"could not be checked: 421 busy"), -1) << text.ToUtf8();
  // The list holds .a.new because it was found, .b.new because its check failed, and both ".old"
  // names because the search stopped before them. This fixes the order of the search: all ".new"
  // names first, then the ".old" ones. Were .a.old checked earlier, it would be known to be absent
  // and not be listed.
  EXPECT_NE(text.Find(u"these may be left: \"/site/.a.new\", \"/site/.b.new\", \"/site/.a.old\", \"/site/.b.old\""), -1)
      << text.ToUtf8();
}

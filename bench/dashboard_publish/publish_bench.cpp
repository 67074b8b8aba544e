// Publishing a four-report FoodMart dashboard (table, bar, pie, line), rendered once:
//   - by mail to a loopback aiosmtpd peer: the task's script through the script host and
//     libcurl, against Python's smtplib sending the received message again (target: within 3x);
//   - by FTP to a loopback pyftpdlib peer: the curl runs one publishing takes, and its time against one
//     curl run that uploads the same files.
//   dashboard_publish <sales.cub> [rounds]
// The cube is the one the dashboard's end-to-end tests build (<build>/tests/dashboard_foodmart).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bench/common/bench_support.h"
#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/RunTask.h"
#include "platform/core/process.h"

namespace fs = std::filesystem;
using pelmaris::bench::Clock;
using pelmaris::bench::MillisecondsSince;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fixture that prints "READY <port>"; stopped when this ends.
class Peer {
 public:
  bool Start(const std::vector<CString>& argv, const fs::path& out) {
    pelmaris::core::ProcessOptions options;
    options.argv = argv;
    options.stdout_file = CString(out.string());
    options.stderr_file = CString(out.string() + ".err");
    if (!process_.Start(options)) return false;
    for (int i = 0; i < 400 && process_.IsRunning(); ++i) {
      std::ifstream in(out);
      std::string word;
      if (in >> word >> port_ && word == "READY") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  int Port() const { return port_; }
  ~Peer() {
    if (!process_.IsStarted()) return;
    process_.Terminate();
    process_.Wait();
  }

 private:
  pelmaris::core::Process process_;
  int port_ = 0;
};

bool BuildDashboard(CDashboardDoc& doc, const CString& cube, const fs::path& folder) {
  doc.DeleteContents();
  doc.SetTitle(u"sales.dashboard");
  for (const char16_t* type : {u"Table Report", u"Bar Report", u"Pie Report", u"Line Report"}) {
    auto report = std::make_unique<CMyReport>();
    report->SetValue(IDS_REPORT_TYPE, type);
    report->SetValue(IDS_NAME, type);
    report->SetValue(IDS_CUBE_PATH, cube);
    report->SetValue(IDS_MDX_QUERY, u"SELECT {[Measures].[Unit Sales]} ON COLUMNS, {[Product].[All Product].Children} ON ROWS FROM [sales]");
    report->SetValue(IDS_POSITION, u"main_row1");
    report->RefreshProperties();
    doc.m_arrReports.Add(std::move(report));
  }
  VariableMap variables;
  doc.BuildVariableMap(variables);
  const CString log = CString((folder / "render.log").string());
  doc.RenderAll(variables, log);
  return ReadAll(folder / "render.log").empty();
}

int RunProcess(const std::vector<CString>& argv, const fs::path& out, std::optional<std::string> input = std::nullopt) {
  pelmaris::core::ProcessOptions options;
  options.argv = argv;
  options.stdout_file = CString(out.string());
  options.stderr_to_stdout = true;
  options.stdin_text = std::move(input);
  pelmaris::core::Process process;
  return process.Start(options) ? process.Wait() : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dashboard_publish <sales.cub> [rounds]\n");
    return 2;
  }
  const CString cube(argv[1]);
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  pelmaris::bench::ScratchFolder scratch("dashboard_publish");
  const fs::path& folder = scratch.Path();
  ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  CDashboardDoc doc;
  if (!BuildDashboard(doc, cube, folder)) {
    std::fprintf(stderr, "the dashboard did not render: %s\n", ReadAll(folder / "render.log").c_str());
    return 1;
  }
  const CString log = CString((folder / "publish.log").string());

  fs::create_directories(folder / "mail");
  Peer smtp;
  if (!smtp.Start({u"/usr/bin/python3", u"-W", u"ignore", CString(PELMARIS_MAIL_FIXTURES "/smtp_fixture.py"), CString((folder / "mail").string())},
                  folder / "smtp.out")) {
    std::fprintf(stderr, "the SMTP peer did not start\n");
    return 1;
  }
  TaskMap mail;
  for (const auto& [key, value] : std::initializer_list<std::pair<const char16_t*, CString>>{
           {u"typetask", u"sendemail"}, {u"server", u"127.0.0.1"}, {u"port", CString(std::to_string(smtp.Port()))}, {u"username", u"u"},
           {u"password", u"p"}, {u"from", u"Bench"}, {u"replyTo", u"bench@x.test"}, {u"to", u"a@y.test"}, {u"subject", u"Sales"},
           {u"sendMethod", u"0"}}) {
    mail.SetAt(key, value);
  }
  VariableMap variables;
  doc.BuildVariableMap(variables);
  auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    if (!RunTask(variables, &doc, mail, log, true)) {
      std::fprintf(stderr, "the mail run failed: %s\n", ReadAll(folder / "publish.log").c_str());
      return 1;
    }
  }
  const double mail_ms = MillisecondsSince(start) / rounds;
  start = Clock::now();
  const int python = RunProcess({u"/usr/bin/python3", CString(PELMARIS_BENCH_SMTPLIB), CString(std::to_string(smtp.Port())),
                                 CString((folder / "mail" / "mail1.eml").string()), CString(std::to_string(rounds))},
                                folder / "smtplib.out");
  const double smtplib_process_ms = MillisecondsSince(start) / rounds;
  if (python != 0) {
    std::fprintf(stderr, "smtplib failed: %s\n", ReadAll(folder / "smtplib.out").c_str());
    return 1;
  }
  const double smtplib_ms = std::stod(ReadAll(folder / "smtplib.out"));
  std::printf("mail: script host + libcurl %.1f ms, smtplib %.1f ms (%.1f ms with its interpreter start), ratio %.2f\n", mail_ms,
              smtplib_ms, smtplib_process_ms, mail_ms / smtplib_process_ms);

  fs::create_directories(folder / "ftproot");
  Peer ftp;
  if (!ftp.Start({u"/usr/bin/python3", CString(PELMARIS_SHELL_FIXTURES "/ftp_fixture.py"), CString((folder / "ftproot").string())},
                 folder / "ftp.out")) {
    std::fprintf(stderr, "the FTP peer did not start\n");
    return 1;
  }
  TaskMap upload;
  for (const auto& [key, value] : std::initializer_list<std::pair<const char16_t*, CString>>{
           {u"typetask", u"ftp"}, {u"server", u"127.0.0.1"}, {u"port", CString(std::to_string(ftp.Port()))}, {u"username", u"u"},
           {u"password", u"p w"}, {u"destFile", u"/sales.htm"}}) {
    upload.SetAt(key, value);
  }
  // A first publishing lays the site; a second, through a curl on PATH that counts its runs,
  // replaces it, as every later one does; then the timed runs with the real curl.
  if (!RunTask(variables, &doc, upload, log, true)) {
    std::fprintf(stderr, "the upload failed: %s\n", ReadAll(folder / "publish.log").c_str());
    return 1;
  }
  const fs::path counted = folder / "counted";
  fs::create_directories(counted);
  {
    std::ofstream wrapper(counted / "curl");
    wrapper << "#!/bin/sh\necho run >> '" << (folder / "curl.runs").string() << "'\nexec '" << FindCurlProgram().ToUtf8() << "' \"$@\"\n";
  }
  fs::permissions(counted / "curl", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (counted.string() + ":" + path).c_str(), 1);
  const bool published = RunTask(variables, &doc, upload, log, true);
  ::setenv("PATH", path.c_str(), 1);
  if (!published) {
    std::fprintf(stderr, "the upload failed: %s\n", ReadAll(folder / "publish.log").c_str());
    return 1;
  }
  const std::string runs = ReadAll(folder / "curl.runs");
  const long curl_runs = std::count(runs.begin(), runs.end(), '\n');
  std::vector<double> ftp_ms;
  for (int i = 0; i < rounds; ++i) {
    start = Clock::now();
    if (!RunTask(variables, &doc, upload, log, true)) {
      std::fprintf(stderr, "the upload failed: %s\n", ReadAll(folder / "publish.log").c_str());
      return 1;
    }
    ftp_ms.push_back(MillisecondsSince(start));
  }
  // The same four files (page and three pictures) in one curl run.
  std::vector<CString> curl = {FindCurlProgram(), u"-sS", u"-K", u"-"};
  CString files = u"{" + doc.m_strTempFolder + u"/result.htm";
  for (int i = 0; i < doc.m_arrReports.GetSize(); ++i) {
    const CString& picture = doc.m_arrReports[i]->m_strImagePath;
    if (!picture.IsEmpty() && fs::exists(fs::path(picture.ToUtf8()))) files += u"," + picture;
  }
  curl.push_back(u"-T");
  curl.push_back(files + u"}");
  curl.push_back(u"ftp://127.0.0.1:" + CString(std::to_string(ftp.Port())) + u"/");
  std::vector<double> curl_ms;
  for (int i = 0; i < rounds; ++i) {
    start = Clock::now();
    if (RunProcess(curl, folder / "curl.out", "user = \"u:p w\"\n") != 0) {
      std::fprintf(stderr, "curl failed: %s\n", ReadAll(folder / "curl.out").c_str());
      return 1;
    }
    curl_ms.push_back(MillisecondsSince(start));
  }
  const double ftp_min = *std::min_element(ftp_ms.begin(), ftp_ms.end());
  const double curl_min = *std::min_element(curl_ms.begin(), curl_ms.end());
  std::printf("ftp: %ld curl runs per publishing of four files over the last; publishing min %.1f ms, median %.1f ms; one curl run min %.1f ms, "
              "median %.1f ms; ratio of minimums %.2f\n",
              curl_runs, ftp_min, pelmaris::bench::Median(ftp_ms), curl_min, pelmaris::bench::Median(curl_ms), ftp_min / curl_min);
  return 0;
}

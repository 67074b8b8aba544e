#include "dashboard/engine/FtpCommit.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

#include "dashboard/engine/BackedUpCommit.h"
#include "dashboard/engine/DeadRunFiles.h"
#include "dashboard/engine/RunTask.h"
#include "dashboard/engine/SharedHelpers.h"
#include "platform/core/folders.h"
#include "platform/core/stable_hash.h"
#include "platform/core/text_escape.h"

namespace {

// What one run of curl came to: its exit code, the transfers it began, the bytes the last of
// them sent and its own words on a failure.
struct CurlOutcome {
  int code = -1;
  std::size_t transfers = 0;
  long long sent = 0;
  CString said;
};

CurlOutcome RunCurl(CurlUpload command, const CString& caption, CDashboardDoc* document, bool unattended) {
  CurlOutcome outcome;
  if (!command.error.IsEmpty()) {
    outcome.said = command.error;
    return outcome;
  }
  const CString sent_file = document->m_strTempFolder + u"/curl.out";
  const CString said_file = document->m_strTempFolder + u"/curl.log";
  // A line per transfer begun: the bytes it sent tell whether a failed upload may have left part
  // of its file on the server.
  command.argv.insert(command.argv.begin() + 1, {u"-w", u"%{size_upload}\n"});
  pelmaris::core::ProcessOptions options;
  options.argv = command.argv;
  options.stdin_text = command.config;
  options.stdout_file = sent_file;
  options.stderr_file = said_file;
  outcome.code = RunCommandWithWait(document->GetServices(), caption, options, unattended);
  if (outcome.code == 0) return outcome;
  const std::string lines = ReadTextFile(sent_file, u"UTF-8").ToUtf8();
  outcome.transfers = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
  const auto last = lines.size() > 1 ? lines.rfind('\n', lines.size() - 2) : std::string::npos;
  outcome.sent = std::atoll(lines.c_str() + (last == std::string::npos ? 0 : last + 1));
  // curl's last line, e.g. "curl: (25) Failed FTP upload: 553", without its prefix.
  CString said = ReadTextFile(said_file, u"UTF-8");
  said.Trim();
  said = said.Mid(said.ReverseFind(u'\n') + 1);
  if (said.Left(7) == u"curl: (" && said.Find(u") ") > 0) said = said.Mid(said.Find(u") ") + 2);
  outcome.said = outcome.code < 0 ? CString(u"curl could not be started") : said;
  return outcome;
}

CString BareName(const CString& path) { return path.Mid(path.ReverseFind(u'/') + 1); }

// Best effort: the text to log when the temporaries may still be on the server, else empty.
CString RemoveTemporaries(const CString& curl, const TaskMap& task, const std::vector<CString>& temporaries, CDashboardDoc* document,
                          bool unattended) {
  if (temporaries.empty()) return CString();
  std::vector<CString> commands;
  CString names;
  for (const auto& path : temporaries) {
    // Paths in URLs start at the login folder; so do the commands without the leading "/".
    commands.push_back(u"*DELE " + path.Mid(1));
    names += (names.IsEmpty() ? u"\"" : u", \"") + pelmaris::core::LogValue(path) + u"\"";
  }
  const CurlOutcome outcome = RunCurl(BuildCurlCommands(curl, task, commands), u"Removing temporary files...", document, unattended);
  if (outcome.code == 0) return CString();
  return u"\r\nThe files " + names + u" that the run left could not be removed from the FTP server " + ServerText(task) + u": " +
         pelmaris::core::LogValue(outcome.said);
}

CString FtpFailureText(const TaskMap& task, const PublishedFile& file, const CurlOutcome& outcome) {
  const CString cause = outcome.said.IsEmpty() ? CString() : u": " + pelmaris::core::LogValue(outcome.said);
  return CurlExitText(outcome.code) + u"\r\nThe upload of \"" + pelmaris::core::LogValue(file.destination) + u"\" to the FTP server " +
         ServerText(task) + u" failed" + cause;
}

// Every file is up by then: a failed rename is no failed upload.
CString FtpRenameFailureText(const TaskMap& task, const CString& from, const CString& to, const CurlOutcome& outcome) {
  const CString cause = outcome.said.IsEmpty() ? CString() : u": " + pelmaris::core::LogValue(outcome.said);
  return CurlExitText(outcome.code) + u"\r\nThe uploaded files could not be put in place on the FTP server " + ServerText(task) + u": \"" +
         pelmaris::core::LogValue(from) + u"\" could not be renamed to \"" + pelmaris::core::LogValue(to) + u"\"" + cause;
}

// curl's code when the file a command names is not there.
constexpr int kCurlRemoteFileNotFound = 78;

// Commands on one file that run only when it is there, by bare names from its folder.
CurlOutcome OnFtpFile(const CString& curl, const TaskMap& task, const CString& path, const std::vector<CString>& commands,
                      const CString& caption, CDashboardDoc* document, bool unattended) {
  std::vector<CString> after;
  for (const auto& command : commands) after.push_back(u"-" + command);
  return RunCurl(BuildCurlCommands(curl, task, after, path), caption, document, unattended);
}

CurlOutcome RenameOnFtp(const CString& curl, const TaskMap& task, const CString& from, const CString& to, const CString& caption,
                        CDashboardDoc* document, bool unattended) {
  return OnFtpFile(curl, task, from, {u"RNFR " + BareName(from), u"RNTO " + BareName(to)}, caption, document, unattended);
}

// The uploaded temporaries go in place by renames on the server, one curl run each, so that
// every step's outcome is known; a replaced file is kept by renaming it first.
class FtpCommit final : public BackedUpCommit {
 public:
  FtpCommit(const CString& curl, const TaskMap& task, const std::vector<PublishedFile>& files, const std::vector<CString>& temporaries,
            const CString& run, CDashboardDoc* document, bool unattended)
      : m_curl(curl), m_task(task), m_files(files), m_temporaries(temporaries), m_run(run), m_document(document), m_unattended(unattended) {}

 private:
  CurlOutcome OnFile(const CString& path, const std::vector<CString>& commands, const CString& caption) const {
    return OnFtpFile(m_curl, m_task, path, commands, caption, m_document, m_unattended);
  }
  bool Rename(const CString& from, const CString& to, const CString& caption, CurlOutcome& outcome) const {
    outcome = RenameOnFtp(m_curl, m_task, from, to, caption, m_document, m_unattended);
    return outcome.code == 0;
  }

  Kept KeepOld(std::size_t index, CString& failure) override {
    CurlOutcome outcome;
    if (Rename(Destination(index), Backup(index), m_files[index].caption, outcome)) return Kept::backup;
    if (outcome.code == kCurlRemoteFileNotFound) return Kept::nothing;
    failure = FtpRenameFailureText(m_task, Destination(index), Backup(index), outcome);
    return Kept::failed;
  }
  bool PutNew(std::size_t index, CString& failure) override {
    CurlOutcome outcome;
    if (Rename(m_temporaries[index], Destination(index), m_files[index].caption, outcome)) return true;
    failure = FtpRenameFailureText(m_task, m_temporaries[index], Destination(index), outcome);
    return false;
  }
  bool PutOldBack(std::size_t index) override {
    CurlOutcome outcome;
    return Rename(Backup(index), Destination(index), u"Putting back the files replaced...", outcome);
  }
  bool RemoveNew(std::size_t index) override {
    return OnFile(Destination(index), {u"DELE " + BareName(Destination(index))}, u"Putting back the files replaced...").code == 0;
  }
  bool BackupLeavesFileInPlace() const override { return false; }
  CString RemoveBackups(const std::vector<std::size_t>& indexes) override {
    std::vector<CString> backups;
    for (const std::size_t index : indexes) backups.push_back(Backup(index));
    return RemoveTemporaries(m_curl, m_task, backups, m_document, m_unattended);
  }
  CString RemoveUnplaced(std::size_t from) override {
    // Never a name already renamed into place: the files before from.
    const std::vector<CString> left(m_temporaries.begin() + static_cast<std::ptrdiff_t>(from), m_temporaries.end());
    return RemoveTemporaries(m_curl, m_task, left, m_document, m_unattended);
  }
  CString Destination(std::size_t index) const override { return m_files[index].destination; }
  CString Backup(std::size_t index) const override { return PublishingTurn::BesideName(Destination(index), m_run, "old"); }

  const CString& m_curl;
  const TaskMap& m_task;
  const std::vector<PublishedFile>& m_files;
  const std::vector<CString>& m_temporaries;
  const CString& m_run;
  CDashboardDoc* m_document;
  const bool m_unattended;
};

// Only runs of this machine can be made to take turns at a server: their lock is here, keyed
// by the server, its port, the login and the folder.
std::string FtpTurnName(const TaskMap& task, const CString& folder) {
  CString server = TaskValue(task, u"server");
  server.MakeLower();
  const CString port = TaskPort(task).IsEmpty() ? CString(u"21") : TaskPort(task);
  const CString key = server + u":" + port + u"\n" + TaskValue(task, u"username") + u"\n" + folder;
  return ".pelmaris-ftp-" + pelmaris::core::StableHashHex(key.ToUtf8());
}

// The FTP turns and their records are the user's own: in the user's data folder, which a
// scheduled run's line restores as it does no TMPDIR, in a folder no one else may enter.
bool FtpTurnFolder(std::string& folder, CString& error) {
  folder = (pelmaris::core::GetProductFolder() + u"/Publishing").ToUtf8();
  ::mkdir(folder.c_str(), 0700);
  struct stat info {};
  if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0) return true;
  error = u"The folder \"" + pelmaris::core::LogValue(CString(folder)) +
          u"\" where FTP publishing runs take turns is not this user's own folder that no one else may open (0700); nothing was published.";
  return false;
}

// A dead run's files on the server. A backup there is the replaced file itself, renamed aside:
// it goes only once it is back under its own name.
bool ClearDeadFtpRun(const CString& curl, const TaskMap& task, const CString& folder, const std::vector<PublishingTurn::File>& files,
                     CDashboardDoc* document, bool unattended, CString& text) {
  const CString caption = u"Putting back the files replaced...";
  const auto find = [&](const CString& path, CString& why) {
    const CurlOutcome outcome = OnFtpFile(curl, task, path, {}, caption, document, unattended);
    if (outcome.code == 0) return DeadRunFile::present;
    if (outcome.code == kCurlRemoteFileNotFound) return DeadRunFile::absent;
    why = CurlExitText(outcome.code) + (outcome.said.IsEmpty() ? CString() : u" (" + pelmaris::core::LogValue(outcome.said) + u")");
    return DeadRunFile::unknown;
  };
  const auto move = [&](const CString& from, const CString& to) {
    return RenameOnFtp(curl, task, from, to, caption, document, unattended).code == 0;
  };
  const auto remove = [&](const std::vector<CString>& paths) { return RemoveTemporaries(curl, task, paths, document, unattended); };
  return ClearDeadRun(folder, files, {find, move, remove}, text);
}

}  // namespace

bool IsServerPath(const CString& path) { return !path.IsEmpty() && path[0] == u'/'; }

CString NotAServerPathText(const CString& path) {
  return u"The FTP destination must be a path beginning with \"/\": \"" + pelmaris::core::LogValue(path) + u"\"";
}

CString ServerText(const TaskMap& task) {
  CString server = TaskValue(task, u"server");
  if (!TaskPort(task).IsEmpty()) server += u":" + TaskPort(task);
  return pelmaris::core::LogValue(server);
}

// Every file goes up under a temporary name first, then all are renamed into place, under the
// destination's turn; a failure before all are up leaves the published files as they were.
bool PublishUploads(const CString& curl, const TaskMap& task, const std::vector<PublishedFile>& files, const CString& folder,
                    CDashboardDoc* document, bool unattended, CString& text) {
  std::string turns;
  if (!FtpTurnFolder(turns, text)) return false;
  PublishingTurn turn(turns, FtpTurnName(task, folder), PublishingTurn::Lock::file);
  if (!TakeTurn(turn, document, unattended, text)) return false;
  CString notes;
  if (!turn.RemoveLeftovers(
          [&](const CString&, const std::vector<PublishingTurn::File>& dead, CString& left) {
            return ClearDeadFtpRun(curl, task, folder, dead, document, unattended, left);
          },
          notes)) {
    text = notes.Mid(2);
    return false;
  }
  const CString run = CreateGuidString().Left(8);
  std::vector<PublishingTurn::File> recorded;
  std::vector<CString> temporaries;
  for (const auto& file : files) {
    const CString name = BareName(file.destination);
    recorded.push_back({name, PublishingTurn::BesideName(name, run, "new"), PublishingTurn::BesideName(name, run, "old")});
    temporaries.push_back(PublishingTurn::BesideName(file.destination, run, "new"));
  }
  if (!turn.Record(run, recorded, text)) return false;
  // One curl run for all, which stops at the first that fails.
  std::vector<std::pair<CString, CString>> uploads;
  for (std::size_t i = 0; i < files.size(); ++i) uploads.emplace_back(files[i].source, temporaries[i]);
  const CurlOutcome outcome = RunCurl(BuildCurlUploads(curl, task, uploads), u"Uploading dashboard...", document, unattended);
  if (outcome.code != 0) {
    const std::size_t failed = std::min(outcome.transfers == 0 ? 0 : outcome.transfers - 1, files.size() - 1);
    // A transfer that sent bytes may have left part of its file behind.
    const std::vector<CString> left(temporaries.begin(), temporaries.begin() + static_cast<std::ptrdiff_t>(failed) + (outcome.sent > 0 ? 1 : 0));
    text = FtpFailureText(task, files[failed], outcome) + RemoveTemporaries(curl, task, left, document, unattended) + notes;
    return false;
  }
  const bool placed = FtpCommit(curl, task, files, temporaries, run, document, unattended).Run(files.size(), text);
  text = placed ? notes + text : text + notes;
  return placed;
}

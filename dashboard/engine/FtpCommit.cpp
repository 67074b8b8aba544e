#include "dashboard/engine/FtpCommit.h"

#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dashboard/engine/BackedUpCommit.h"
#include "dashboard/engine/DeadRunFiles.h"
#include "dashboard/engine/RunTask.h"
#include "dashboard/engine/SharedHelpers.h"
#include "platform/core/folders.h"
#include "platform/core/stable_hash.h"
#include "platform/core/text_escape.h"

namespace {

// The wait dialog's captions while files go in place, and while replaced ones are put back.
constexpr const char16_t* kPlacingCaption = u"Uploading dashboard...";
constexpr const char16_t* kPuttingBackCaption = u"Putting back the files replaced...";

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

CString Named(const std::vector<CString>& paths) {
  CString names;
  for (const auto& path : paths) names += (names.IsEmpty() ? u"\"" : u", \"") + pelmaris::core::LogValue(path) + u"\"";
  return names;
}

// Best effort: the text to log when the temporaries may still be on the server, else empty.
CString RemoveTemporaries(const CString& curl, const TaskMap& task, const std::vector<CString>& temporaries, CDashboardDoc* document,
                          bool unattended) {
  if (temporaries.empty()) return CString();
  std::vector<CString> commands;
  // Paths in URLs start at the login folder; so do the commands without the leading "/".
  for (const auto& path : temporaries) commands.push_back(u"*DELE " + path.Mid(1));
  const CurlOutcome outcome = RunCurl(BuildCurlCommands(curl, task, commands), u"Removing temporary files...", document, unattended);
  if (outcome.code == 0) return CString();
  return u"\r\nThe files " + Named(temporaries) + u" that the run left could not be removed from the FTP server " + ServerText(task) + u": " +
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

// Whether a file is there, asked of the server itself (SIZE), as a listing may leave out names
// that begin with a dot. False when the server cannot tell.
bool FileOnFtp(const CString& curl, const TaskMap& task, const CString& path, const CString& caption, CDashboardDoc* document,
               bool unattended, bool& there, CurlOutcome& outcome) {
  outcome = OnFtpFile(curl, task, path, {}, caption, document, unattended);
  there = outcome.code == 0;
  return outcome.code == 0 || outcome.code == kCurlRemoteFileNotFound;
}

// What a folder on the server holds, by the names as the server spells them. A typed listing
// (MLSD) leaves folders out, which are never renamed aside; a server without it lists names
// alone (NLST).
struct FtpListing {
  bool typed = false;
  std::set<std::string> names;
};

std::string ReadBytes(const CString& path) {
  std::ifstream in(path.ToUtf8(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

FtpListing ParseListing(const std::string& bytes, bool typed) {
  FtpListing listing{typed, {}};
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!typed) {
      // Some servers give each name with its folder.
      line = line.substr(line.rfind('/') + 1);
      if (!line.empty()) listing.names.insert(line);
      continue;
    }
    // "fact=value;fact=value; name": the name is everything after the first blank.
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos || blank + 1 == line.size()) continue;
    std::string facts = ";" + line.substr(0, blank);
    std::transform(facts.begin(), facts.end(), facts.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool folder = facts.find(";type=dir;") != std::string::npos || facts.find(";type=cdir;") != std::string::npos ||
                        facts.find(";type=pdir;") != std::string::npos;
    if (!folder) listing.names.insert(line.substr(blank + 1));
  }
  return listing;
}

CString ListFile(CDashboardDoc* document) { return document->m_strTempFolder + u"/curl.list"; }

// The names alone, when the uploads' run could not list the folder with their kinds.
bool ListFtpFolder(const CString& curl, const TaskMap& task, const CString& folder, CDashboardDoc* document, bool unattended,
                   FtpListing& listing, CurlOutcome& outcome) {
  ::unlink(ListFile(document).ToUtf8().c_str());
  outcome = RunCurl(BuildCurlListing(curl, task, folder, ListFile(document)), kPlacingCaption, document, unattended);
  if (outcome.code != 0) return false;
  listing = ParseListing(ReadBytes(ListFile(document)), false);
  return true;
}

// The uploaded temporaries go in place by renames on the server, all in one curl run: a
// replaced file is kept by renaming it first, as a listing of the folder shows which are there.
// curl stops at the first rename refused and names it; when it ends otherwise, the server is
// asked which renames went through before anything is put back.
class FtpCommit final : public BackedUpCommit {
 public:
  FtpCommit(const CString& curl, const TaskMap& task, const std::vector<PublishedFile>& files, const std::vector<CString>& temporaries,
            const CString& folder, const CString& run, const std::optional<FtpListing>& listing, CDashboardDoc* document, bool unattended)
      : m_curl(curl),
        m_task(task),
        m_files(files),
        m_temporaries(temporaries),
        m_folder(folder),
        m_run(run),
        m_listing(listing),
        m_document(document),
        m_unattended(unattended) {}

  // Which renames went through is not known: the run's record stays for the next run.
  bool Unsettled() const { return m_unsettled; }

 private:
  // One rename: a file's KeepOld (keep) or its PutNew.
  struct Step {
    std::size_t index;
    bool keep;
  };

  CurlOutcome OnFile(const CString& path, const std::vector<CString>& commands, const CString& caption) const {
    return OnFtpFile(m_curl, m_task, path, commands, caption, m_document, m_unattended);
  }
  bool List(FtpListing& listing, CurlOutcome& outcome) const {
    return ListFtpFolder(m_curl, m_task, m_folder, m_document, m_unattended, listing, outcome);
  }
  CString From(const Step& step) const { return step.keep ? Destination(step.index) : m_temporaries[step.index]; }
  CString To(const Step& step) const { return step.keep ? Backup(step.index) : Destination(step.index); }

  bool Check(const CString& path, bool& there, CurlOutcome& outcome) const {
    return FileOnFtp(m_curl, m_task, path, kPlacingCaption, m_document, m_unattended, there, outcome);
  }

  // Nothing was renamed: the first step fails with what stopped the run.
  bool NothingPlaced(const CString& what, const CurlOutcome& outcome) {
    m_failing = Step{0, true};
    m_failure = CurlExitText(outcome.code) + u"\r\nThe uploaded files could not be put in place on the FTP server " + ServerText(m_task) + u": " +
                what + u": " + pelmaris::core::LogValue(outcome.said);
    return true;
  }

  bool Prepare(std::size_t count, CString& text) override {
    FtpListing listing = m_listing.value_or(FtpListing{});
    CurlOutcome outcome;
    if (!m_listing && !List(listing, outcome)) {
      return NothingPlaced(u"the folder \"" + pelmaris::core::LogValue(m_folder) + u"\" could not be listed", outcome);
    }
    // A listing without the run's own temporaries leaves out every name that begins with a dot:
    // such a destination is asked of the server.
    const bool dotNamesListed = std::all_of(m_temporaries.begin(), m_temporaries.end(),
                                            [&](const CString& path) { return listing.names.contains(BareName(path).ToUtf8()); });
    std::vector<CString> commands;
    // SIZE answers in binary mode only, on some servers.
    if (!listing.typed) commands.push_back(u"-TYPE I");
    std::vector<std::size_t> stepOf;
    for (std::size_t index = 0; index < count; ++index) {
      const CString name = BareName(Destination(index));
      bool had = listing.names.contains(name.ToUtf8());
      if (!had && name[0] == u'.' && !dotNamesListed && !Check(Destination(index), had, outcome)) {
        return NothingPlaced(u"\"" + pelmaris::core::LogValue(Destination(index)) + u"\" could not be checked", outcome);
      }
      m_had.push_back(had);
      for (const bool keep : {true, false}) {
        if (keep && !had) continue;
        const Step step{index, keep};
        // Without kinds in the listing, a folder at the name must not be renamed aside: SIZE
        // answers for files only.
        if (keep && !listing.typed) commands.push_back(u"-SIZE " + BareName(From(step)));
        commands.push_back(u"-RNFR " + BareName(From(step)));
        commands.push_back(u"-RNTO " + BareName(To(step)));
        stepOf.resize(commands.size(), m_steps.size());
        m_steps.push_back(step);
      }
    }
    for (std::size_t index = 0; index < count; ++index) {
      if (m_had[index]) commands.push_back(u"-*DELE " + BareName(Backup(index)));
    }
    m_outcome = RunCurl(BuildCurlCommands(m_curl, m_task, commands, m_folder), kPlacingCaption, m_document, m_unattended);
    if (m_outcome.code == 0) {
      m_backupsRemoved = true;
      return true;
    }
    std::size_t done = m_steps.size();
    if (!RefusedStep(commands, stepOf, done) && !StepsDone(done, text)) return false;
    if (done < m_steps.size()) {
      m_failing = m_steps[done];
      m_failure = FtpRenameFailureText(m_task, From(m_steps[done]), To(m_steps[done]), m_outcome);
    }
    return true;
  }

  // The step whose command curl names as refused; none before it failed, none after it ran.
  bool RefusedStep(const std::vector<CString>& commands, const std::vector<std::size_t>& stepOf, std::size_t& step) const {
    const CString refused = u"QUOT string not accepted: ";
    if (m_outcome.code != 21 || m_outcome.said.Left(refused.GetLength()) != refused) return false;
    const auto named = std::find(commands.begin(), commands.end(), u"-" + m_outcome.said.Mid(refused.GetLength()));
    if (named == commands.end() || static_cast<std::size_t>(named - commands.begin()) >= stepOf.size()) return false;
    step = stepOf[static_cast<std::size_t>(named - commands.begin())];
    return true;
  }

  // The renames run in order, so those done are the first ones: a backup name is this run's
  // own, and a temporary is gone once renamed. Once the page's temporary is gone, every
  // rename is done and only backups may be left. False, with the text, when the server
  // cannot tell.
  bool StepsDone(std::size_t& done, CString& text) {
    bool there = false;
    CurlOutcome outcome;
    if (!Check(m_temporaries.back(), there, outcome)) return Unknown(outcome, text);
    if (!there) return true;
    for (done = 0; done < m_steps.size(); ++done) {
      const Step& step = m_steps[done];
      if (!Check(step.keep ? To(step) : From(step), there, outcome)) return Unknown(outcome, text);
      if (step.keep != there) return true;
    }
    return true;
  }

  bool Unknown(const CurlOutcome& outcome, CString& text) {
    m_unsettled = true;
    std::vector<CString> destinations;
    std::vector<CString> left;
    for (std::size_t index = 0; index < m_files.size(); ++index) {
      destinations.push_back(Destination(index));
      left.push_back(m_temporaries[index]);
      if (m_had[index]) left.push_back(Backup(index));
    }
    text = CurlExitText(m_outcome.code) + u"\r\nThe uploaded files could not all be put in place on the FTP server " + ServerText(m_task) +
           u": " + pelmaris::core::LogValue(m_outcome.said) + u"\r\nWhich of them went in place could not be checked: " +
           pelmaris::core::LogValue(outcome.said) +
           u"\r\nThe next publishing run to this folder puts back the files this run replaced. Until then these may differ from the last "
           u"good run: " +
           Named(destinations) + u"\r\nand these may be left: " + Named(left);
    return false;
  }

  Kept KeepOld(std::size_t index, CString& failure) override {
    if (m_failing && m_failing->index == index && m_failing->keep) {
      failure = m_failure;
      return Kept::failed;
    }
    return m_had[index] ? Kept::backup : Kept::nothing;
  }
  bool PutNew(std::size_t index, CString& failure) override {
    if (!m_failing || m_failing->index != index || m_failing->keep) return true;
    failure = m_failure;
    return false;
  }
  bool PutOldBack(std::size_t index) override {
    return RenameOnFtp(m_curl, m_task, Backup(index), Destination(index), kPuttingBackCaption, m_document, m_unattended)
               .code == 0;
  }
  bool RemoveNew(std::size_t index) override {
    return OnFile(Destination(index), {u"DELE " + BareName(Destination(index))}, kPuttingBackCaption).code == 0;
  }
  bool BackupLeavesFileInPlace() const override { return false; }
  CString RemoveBackups(const std::vector<std::size_t>& indexes) override {
    if (m_backupsRemoved) return CString();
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
  const CString& m_folder;
  const CString& m_run;
  // The folder as the uploads left it, when their run could list it.
  const std::optional<FtpListing>& m_listing;
  CDashboardDoc* m_document;
  const bool m_unattended;
  // Whether each destination held a file before the run.
  std::vector<bool> m_had;
  std::vector<Step> m_steps;
  CurlOutcome m_outcome;
  // The first rename that did not go through, and the text of its failure.
  std::optional<Step> m_failing;
  CString m_failure;
  bool m_backupsRemoved = false;
  bool m_unsettled = false;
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
  const auto find = [&](const CString& path, CString& why) {
    bool there = false;
    CurlOutcome outcome;
    if (FileOnFtp(curl, task, path, kPuttingBackCaption, document, unattended, there, outcome)) return there ? DeadRunFile::present : DeadRunFile::absent;
    why = CurlExitText(outcome.code) + (outcome.said.IsEmpty() ? CString() : u" (" + pelmaris::core::LogValue(outcome.said) + u")");
    return DeadRunFile::unknown;
  };
  const auto move = [&](const CString& from, const CString& to) {
    return RenameOnFtp(curl, task, from, to, kPuttingBackCaption, document, unattended).code == 0;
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
  // The folder's typed listing follows the uploads in the same run; a server that cannot give
  // it is asked for the names alone before the renames.
  ::unlink(ListFile(document).ToUtf8().c_str());
  const CurlOutcome outcome =
      RunCurl(BuildCurlUploads(curl, task, uploads, folder, ListFile(document)), kPlacingCaption, document, unattended);
  std::optional<FtpListing> listing;
  if (outcome.code == 0) listing = ParseListing(ReadBytes(ListFile(document)), true);
  if (outcome.code != 0 && outcome.transfers <= files.size()) {
    const std::size_t failed = std::min(outcome.transfers == 0 ? 0 : outcome.transfers - 1, files.size() - 1);
    // A transfer that sent bytes may have left part of its file behind.
    const std::vector<CString> left(temporaries.begin(), temporaries.begin() + static_cast<std::ptrdiff_t>(failed) + (outcome.sent > 0 ? 1 : 0));
    text = FtpFailureText(task, files[failed], outcome) + RemoveTemporaries(curl, task, left, document, unattended) + notes;
    return false;
  }
  FtpCommit commit(curl, task, files, temporaries, folder, run, listing, document, unattended);
  const bool placed = commit.Run(files.size(), text);
  if (commit.Unsettled()) turn.KeepRecord();
  text = placed ? notes + text : text + notes;
  return placed;
}

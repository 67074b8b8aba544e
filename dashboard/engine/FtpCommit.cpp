#include "dashboard/engine/FtpCommit.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dashboard/engine/BackedUpCommit.h"
#include "dashboard/engine/DeadRunFiles.h"
#include "dashboard/engine/RunTask.h"
#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/engine/UniqueFd.h"
#include "platform/core/folders.h"
#include "platform/core/stable_hash.h"
#include "platform/core/text_escape.h"

namespace {

// The wait dialog's captions while files go in place, and while replaced ones are put back.
constexpr const char16_t* kPlacingCaption = u"Uploading dashboard...";
constexpr const char16_t* kPuttingBackCaption = u"Putting back the files replaced...";
constexpr const char16_t* kRemovingCaption = u"Removing temporary files...";

// What bounds every curl run: seconds to connect, seconds without a byte moving, seconds for a
// run that sends nothing (more for one that sends, at the slowest rate still worth waiting for),
// and the bytes of a listing. A run that meets one ends as a lost connection does.
struct FtpLimits {
  int connect = 30;
  int stall = 60;
  int whole = 120;
  long long listing = 16 << 20;
};
constexpr long long kSlowestBytesPerSecond = 4096;

// Tests make the waits short: PELMARIS_FTP_LIMITS holds "connect stall whole listing".
FtpLimits GetFtpLimits() {
  FtpLimits limits;
  if (const char* set = std::getenv("PELMARIS_FTP_LIMITS")) {
    std::sscanf(set, "%d %d %d %lld", &limits.connect, &limits.stall, &limits.whole, &limits.listing);
  }
  return limits;
}

CString Decimal(long long value) {
  CString text;
  text.Format(u"%lld", value);
  return text;
}

// curl's code when a limit on its time ended the run.
constexpr int kCurlTimedOut = 28;

// What one run of curl came to: its exit code, the transfers it began and its own words on a
// failure.
struct CurlOutcome {
  int code = -1;
  std::size_t transfers = 0;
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
  // A line per transfer begun, which tells the upload that failed.
  const FtpLimits limits = GetFtpLimits();
  command.argv.insert(command.argv.begin() + 1,
                      {u"-w", u"\n", u"--connect-timeout", Decimal(limits.connect), u"--speed-limit", u"1", u"--speed-time",
                       Decimal(limits.stall), u"--max-time", Decimal(limits.whole + command.bytes / kSlowestBytesPerSecond)});
  // No file curl writes, a listing above all, grows past the bound: the system stops curl there.
  // A curl that is not there is left to fail to start.
  const CString prlimit = FindSystemProgram(u"prlimit");
  if (!prlimit.IsEmpty() && ::access(command.argv.front().ToUtf8().c_str(), X_OK) == 0) {
    command.argv.insert(command.argv.begin(), {prlimit, u"--fsize=" + Decimal(limits.listing + 1), u"--"});
  }
  pelmaris::core::ProcessOptions options;
  options.argv = command.argv;
  options.stdin_text = command.config;
  options.stdout_file = sent_file;
  options.stderr_file = said_file;
  outcome.code = RunCommandWithWait(document->GetServices(), caption, options, unattended);
  if (outcome.code == 0) return outcome;
  const std::string lines = ReadTextFile(sent_file, u"UTF-8").ToUtf8();
  outcome.transfers = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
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

// The index of the command curl names as refused ("QUOT string not accepted: " and the
// command, for those run after the transfer), or the count when it names none: the run ended
// otherwise (a lost connection, a timeout).
std::size_t RefusedCommand(const std::vector<CString>& commands, const CurlOutcome& outcome) {
  const CString refused = u"QUOT string not accepted: ";
  if (outcome.code != 21 || outcome.said.Left(refused.GetLength()) != refused) return commands.size();
  const auto named = std::find(commands.begin(), commands.end(), u"-" + outcome.said.Mid(refused.GetLength()));
  return static_cast<std::size_t>(named - commands.begin());
}

// Whether a failed transfer may have made its file: curl started, found the server and logged in.
bool ReachedTheServer(int code) { return code != -1 && code != 5 && code != 6 && code != 7 && code != 67; }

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

// Best effort, each file in turn: the text to log naming those that may still be on the server
// (one the server refused to remove is named unless it is not there), else empty.
CString RemoveFromFtp(const CString& curl, const TaskMap& task, const std::vector<CString>& paths, CDashboardDoc* document,
                      bool unattended) {
  std::vector<CString> left;
  CString why;
  for (std::size_t from = 0; from < paths.size();) {
    std::vector<CString> commands;
    // Paths in URLs start at the login folder; so do the commands without the leading "/".
    for (std::size_t i = from; i < paths.size(); ++i) commands.push_back(u"-DELE " + paths[i].Mid(1));
    const CurlOutcome outcome = RunCurl(BuildCurlCommands(curl, task, commands), kRemovingCaption, document, unattended);
    if (outcome.code == 0) break;
    const std::size_t refused = RefusedCommand(commands, outcome);
    if (refused == commands.size()) {
      left.insert(left.end(), paths.begin() + static_cast<std::ptrdiff_t>(from), paths.end());
      why = outcome.said;
      break;
    }
    bool there = true;
    CurlOutcome check;
    if (!FileOnFtp(curl, task, paths[from + refused], kRemovingCaption, document, unattended, there, check) || there) {
      left.push_back(paths[from + refused]);
      why = outcome.said;
    }
    from += refused + 1;
  }
  if (left.empty()) return CString();
  return u"\r\nThe files " + Named(left) + u" that the run left could not be removed from the FTP server " + ServerText(task) + u": " +
         pelmaris::core::LogValue(why);
}

// The index of the upload that failed, of count in one run: the last one curl began.
std::size_t FailedUpload(const CurlOutcome& outcome, std::size_t count) {
  return std::min(outcome.transfers == 0 ? 0 : outcome.transfers - 1, count - 1);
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

CString FolderStandsText(const TaskMap& task, const CString& path) {
  return u"The FTP server " + ServerText(task) + u" holds a folder at \"" + pelmaris::core::LogValue(path) +
         u"\", where a file of the dashboard goes: the folder was left as it is.";
}

// Of the names a run looks for, those a folder on the server holds, as the server spells them:
// files, and with a typed listing (MLSD), folders, which are never renamed aside. A server
// without it lists names alone (NLST). However many names the folder holds, only these are kept.
struct FtpListing {
  bool typed = false;
  std::set<std::string> names;
  std::set<std::string> folders;
};

FtpListing ParseListing(const std::string& bytes, bool typed, const std::set<std::string>& wanted) {
  FtpListing listing{typed, {}, {}};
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
      if (wanted.contains(line)) listing.names.insert(line);
      continue;
    }
    // "fact=value;fact=value; name": the name is everything after the first blank.
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos || !wanted.contains(line.substr(blank + 1))) continue;
    std::string facts = ";" + line.substr(0, blank);
    std::transform(facts.begin(), facts.end(), facts.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool folder = facts.find(";type=dir;") != std::string::npos || facts.find(";type=cdir;") != std::string::npos ||
                        facts.find(";type=pdir;") != std::string::npos;
    (folder ? listing.folders : listing.names).insert(line.substr(blank + 1));
  }
  return listing;
}

// The names a run looks for in its folder: its destinations and its temporaries.
std::set<std::string> WantedNames(const std::vector<PublishedFile>& files, const std::vector<CString>& temporaries) {
  std::set<std::string> names;
  for (const auto& file : files) names.insert(BareName(file.destination).ToUtf8());
  for (const auto& path : temporaries) names.insert(BareName(path).ToUtf8());
  return names;
}

CString ListFile(CDashboardDoc* document) { return document->m_strTempFolder + u"/curl.list"; }

// The listing curl wrote; false when it is larger than a listing may be (curl was stopped there).
bool ReadListing(CDashboardDoc* document, bool typed, const std::set<std::string>& wanted, FtpListing& listing) {
  const long long limit = GetFtpLimits().listing;
  const UniqueFd file(::open(ListFile(document).ToUtf8().c_str(), O_RDONLY | O_CLOEXEC));
  const std::string bytes = file.IsOpen() ? ReadAtMost(file.Get(), static_cast<std::size_t>(limit)) : std::string();
  if (static_cast<long long>(bytes.size()) > limit) return false;
  listing = ParseListing(bytes, typed, wanted);
  return true;
}

CString ListingTooLargeText(const TaskMap& task, const CString& folder) {
  return u"The listing of the folder \"" + pelmaris::core::LogValue(folder) + u"\" on the FTP server " + ServerText(task) + u" is larger than " +
         Decimal(GetFtpLimits().listing) + u" bytes, more than the folder of a published dashboard holds: it was not read, and nothing was published.";
}

// The names alone, when the uploads' run could not list the folder with their kinds. False,
// with the text that says why, when there is no listing.
bool ListFtpFolder(const CString& curl, const TaskMap& task, const CString& folder, const std::set<std::string>& wanted,
                   CDashboardDoc* document, bool unattended, FtpListing& listing, CString& failure) {
  ::unlink(ListFile(document).ToUtf8().c_str());
  const CurlOutcome outcome = RunCurl(BuildCurlListing(curl, task, folder, ListFile(document)), kPlacingCaption, document, unattended);
  if (!ReadListing(document, false, wanted, listing)) {
    failure = ListingTooLargeText(task, folder);
    return false;
  }
  if (outcome.code == 0) return true;
  failure = CurlExitText(outcome.code) + u"\r\nThe uploaded files could not be put in place on the FTP server " + ServerText(task) +
            u": the folder \"" + pelmaris::core::LogValue(folder) + u"\" could not be listed: " + pelmaris::core::LogValue(outcome.said);
  return false;
}

// The uploaded temporaries go in place by renames on the server, all in one curl run: a
// replaced file is kept by renaming it first, once the server has given its size (so it is a
// file), as a listing of the folder shows which are there; the backups go once all are placed.
// curl stops at the first command refused and names it; when it ends otherwise (a lost
// connection, a timeout), the server is asked which renames went through before anything is
// put back, and only what it shows counts.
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

  // The server refused the first rename, before any published file was replaced; the refusal.
  const CString& RenamesRefused() const { return m_renamesRefused; }
  // What the run left may change yet, or may be on the server still: the run's record stays
  // for the next run. Never when a replaced file could not be put back: the next run would take
  // its backup, the last good file, for a leftover.
  bool KeepsRecord() const { return m_unsettled || (!m_putBackFailed && (m_unanswered || m_leftBehind)); }

 private:
  // One rename: a file's KeepOld (keep) or its PutNew.
  struct Step {
    std::size_t index;
    bool keep;
  };

  CurlOutcome OnFile(const CString& path, const std::vector<CString>& commands, const CString& caption) const {
    return OnFtpFile(m_curl, m_task, path, commands, caption, m_document, m_unattended);
  }
  CString From(const Step& step) const { return step.keep ? Destination(step.index) : m_temporaries[step.index]; }
  CString To(const Step& step) const { return step.keep ? Backup(step.index) : Destination(step.index); }

  bool Check(const CString& path, bool& there, CurlOutcome& outcome) const {
    return FileOnFtp(m_curl, m_task, path, kPlacingCaption, m_document, m_unattended, there, outcome);
  }

  // Nothing was renamed: the first step fails with failure.
  bool NothingPlaced(const CString& failure) {
    m_failing = Step{0, true};
    m_failure = failure;
    return true;
  }

  bool Prepare(std::size_t count, CString& text) override {
    FtpListing listing = m_listing.value_or(FtpListing{});
    CString failure;
    const std::set<std::string> wanted = WantedNames(m_files, m_temporaries);
    if (!m_listing && !ListFtpFolder(m_curl, m_task, m_folder, wanted, m_document, m_unattended, listing, failure)) return NothingPlaced(failure);
    for (std::size_t index = 0; index < count; ++index) {
      const CString destination = Destination(index);
      if (listing.folders.contains(BareName(destination).ToUtf8())) return NothingPlaced(FolderStandsText(m_task, destination));
    }
    // A listing without the run's own temporaries leaves out every name that begins with a dot:
    // such a destination is asked of the server.
    const bool dotNamesListed = std::all_of(m_temporaries.begin(), m_temporaries.end(),
                                            [&](const CString& path) { return listing.names.contains(BareName(path).ToUtf8()); });
    // SIZE answers in binary mode only, on some servers.
    std::vector<CString> commands{u"-TYPE I"};
    std::vector<std::size_t> stepOf;
    for (std::size_t index = 0; index < count; ++index) {
      const CString name = BareName(Destination(index));
      bool had = listing.names.contains(name.ToUtf8());
      CurlOutcome outcome;
      if (!had && name[0] == u'.' && !dotNamesListed && !Check(Destination(index), had, outcome)) {
        return NothingPlaced(CurlExitText(outcome.code) + u"\r\nThe uploaded files could not be put in place on the FTP server " +
                             ServerText(m_task) + u": \"" + pelmaris::core::LogValue(Destination(index)) + u"\" could not be checked: " +
                             pelmaris::core::LogValue(outcome.said));
      }
      m_had.push_back(had);
      for (const bool keep : {true, false}) {
        if (keep && !had) continue;
        const Step step{index, keep};
        // A listing may call a folder a file: the server's size of it says it is one.
        if (keep) commands.push_back(u"-SIZE " + BareName(From(step)));
        commands.push_back(u"-RNFR " + BareName(From(step)));
        commands.push_back(u"-RNTO " + BareName(To(step)));
        stepOf.resize(commands.size(), m_steps.size());
        m_steps.push_back(step);
      }
    }
    // The backups go in a run of their own once every rename is confirmed: until then a backup
    // there is what shows a file was renamed aside.
    m_outcome = RunCurl(BuildCurlCommands(m_curl, m_task, commands, m_folder), kPlacingCaption, m_document, m_unattended);
    if (m_outcome.code == 0) return true;
    const std::size_t refused = RefusedCommand(commands, m_outcome);
    if (refused == commands.size()) {
      m_unanswered = true;
      std::size_t done = 0;
      if (!StepsDone(done, text)) return false;
      if (done < m_steps.size()) Fail(done);
      return true;
    }
    const Step& step = m_steps[stepOf[refused]];
    if (commands[refused].Left(5) == u"-SIZE") {
      m_failing = step;
      m_failure = NotAFileText(step);
    } else if (stepOf[refused] == 0 && commands[refused].Left(5) == u"-RNFR") {
      m_renamesRefused = m_outcome.said;
      return false;
    } else {
      Fail(stepOf[refused]);
    }
    return true;
  }

  void Fail(std::size_t step) {
    m_failing = m_steps[step];
    m_failure = FtpRenameFailureText(m_task, From(m_steps[step]), To(m_steps[step]), m_outcome);
  }

  // The server gave no size for a name the run would rename aside: a folder stands there, or
  // something else that is no file.
  CString NotAFileText(const Step& step) {
    if (OnFile(m_folder, {u"CWD " + BareName(Destination(step.index))}, kPlacingCaption).code == 0) {
      return FolderStandsText(m_task, Destination(step.index));
    }
    return CurlExitText(m_outcome.code) + u"\r\nThe FTP server " + ServerText(m_task) + u" gives no size for \"" +
           pelmaris::core::LogValue(Destination(step.index)) + u"\", so it may be no file; it was left as it is: " +
           pelmaris::core::LogValue(m_outcome.said);
  }

  // The renames run in order, so those done are the first ones. A step counts as done only when
  // the server shows its result: the backup name there, or the destination there once its file
  // was renamed aside (or when it held none). A name said to be missing proves nothing. False,
  // with the text, when the server cannot tell.
  bool StepsDone(std::size_t& done, CString& text) {
    for (done = 0; done < m_steps.size(); ++done) {
      const Step& step = m_steps[done];
      bool there = false;
      CurlOutcome outcome;
      if (!Check(To(step), there, outcome)) return Unknown(outcome, text);
      if (!there) return true;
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
      // Unanswered, the file may have been renamed aside all the same: putting it back finds out.
      return m_unanswered ? Kept::backup : Kept::failed;
    }
    return m_had[index] ? Kept::backup : Kept::nothing;
  }
  // Called for the failing file only when its keeping went unanswered (or was not needed).
  bool PutNew(std::size_t index, CString& failure) override {
    if (!m_failing || m_failing->index != index) return true;
    failure = m_failure;
    return false;
  }
  bool PutOldBack(std::size_t index) override {
    const int code = RenameOnFtp(m_curl, m_task, Backup(index), Destination(index), kPuttingBackCaption, m_document, m_unattended).code;
    // The file whose keeping went unanswered was never renamed aside when no backup is there.
    const bool neverAside = m_unanswered && code == kCurlRemoteFileNotFound && m_failing && m_failing->index == index;
    m_putBackFailed = m_putBackFailed || (code != 0 && !neverAside);
    return code == 0 || neverAside;
  }
  bool RemoveNew(std::size_t index) override {
    const bool removed = OnFile(Destination(index), {u"DELE " + BareName(Destination(index))}, kPuttingBackCaption).code == 0;
    m_putBackFailed = m_putBackFailed || !removed;
    return removed;
  }
  bool BackupLeavesFileInPlace() const override { return false; }
  CString RemoveBackups(const std::vector<std::size_t>& indexes) override {
    std::vector<CString> backups;
    for (const std::size_t index : indexes) backups.push_back(Backup(index));
    return Removed(RemoveFromFtp(m_curl, m_task, backups, m_document, m_unattended));
  }
  CString RemoveUnplaced(std::size_t from) override {
    // Never a name already renamed into place: the files before from.
    const std::vector<CString> left(m_temporaries.begin() + static_cast<std::ptrdiff_t>(from), m_temporaries.end());
    return Removed(RemoveFromFtp(m_curl, m_task, left, m_document, m_unattended));
  }
  CString Removed(const CString& left) {
    m_leftBehind = m_leftBehind || !left.IsEmpty();
    return left;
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
  CString m_renamesRefused;
  // The renames' run ended without the server's answer to each command.
  bool m_unanswered = false;
  bool m_unsettled = false;
  bool m_putBackFailed = false;
  bool m_leftBehind = false;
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

// A dead run's files on the server. A backup there is the replaced file itself, renamed aside:
// it goes only once it is back under its own name, or once its own name holds a file again.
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
  const auto remove = [&](const std::vector<CString>& paths) {
    std::vector<CString> removed;
    CString left;
    for (const auto& path : paths) {
      const auto file = std::find_if(files.begin(), files.end(), [&](const PublishingTurn::File& f) { return folder + f.backup == path; });
      if (file == files.end()) {
        removed.push_back(path);
        continue;
      }
      bool there = false;
      CurlOutcome outcome;
      const bool known = FileOnFtp(curl, task, folder + file->target, kPuttingBackCaption, document, unattended, there, outcome);
      if (known && there) {
        removed.push_back(path);
      } else if (!known || !move(path, folder + file->target)) {
        left += u"\r\nThe backup \"" + pelmaris::core::LogValue(path) + u"\" of \"" + pelmaris::core::LogValue(folder + file->target) +
                u"\", which a publishing run that died had renamed aside, was left: that name could not be checked, or the file could not be "
                u"put back there.";
      }
    }
    return left + RemoveFromFtp(curl, task, removed, document, unattended);
  };
  return ClearDeadRun(folder, files, {find, move, remove}, text);
}

// The server lets this account upload and overwrite but not rename: each file goes up in place,
// in order, the page last, as a plain upload does; then the temporaries go.
bool PublishInPlace(const CString& curl, const TaskMap& task, const std::vector<PublishedFile>& files, const std::vector<CString>& temporaries,
                    const CString& refusal, CDashboardDoc* document, bool unattended, CString& text) {
  std::vector<std::pair<CString, CString>> uploads;
  for (const auto& file : files) uploads.emplace_back(file.source, file.destination);
  const CurlOutcome outcome = RunCurl(BuildCurlUploads(curl, task, uploads), kPlacingCaption, document, unattended);
  const CString left = RemoveFromFtp(curl, task, temporaries, document, unattended);
  const CString how = u"The FTP server " + ServerText(task) + u" does not let this account rename files (" + pelmaris::core::LogValue(refusal) +
                      u"): the site was replaced file by file, the page last.";
  if (outcome.code == 0) {
    text = u"\r\n" + how + left;
    return true;
  }
  const std::size_t failed = FailedUpload(outcome, files.size());
  std::vector<CString> replaced;
  for (std::size_t i = 0; i <= failed; ++i) replaced.push_back(files[i].destination);
  text = FtpFailureText(task, files[failed], outcome) + u"\r\n" + how + u"\r\nThese now differ from the last good run: " + Named(replaced) + left;
  return false;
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
  if (!PublishingTurn::OwnFolder(turns, text)) return false;
  PublishingTurn turn(turns, FtpTurnName(task, folder));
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
  // Recorded before any is made: what a run that dies, or loses the server, leaves is cleared
  // by the next run.
  if (!turn.Record(run, recorded, text)) return false;
  // One curl run for all, which stops at the first that fails.
  std::vector<std::pair<CString, CString>> uploads;
  for (std::size_t i = 0; i < files.size(); ++i) uploads.emplace_back(files[i].source, temporaries[i]);
  // The folder's typed listing follows the uploads in the same run; a server that cannot give
  // it is asked for the names alone before the renames.
  ::unlink(ListFile(document).ToUtf8().c_str());
  const CurlOutcome outcome =
      RunCurl(BuildCurlUploads(curl, task, uploads, folder, ListFile(document)), kPlacingCaption, document, unattended);
  std::optional<FtpListing> listing{FtpListing{}};
  CString failure;
  std::size_t begun = files.size();
  if (!ReadListing(document, true, WantedNames(files, temporaries), *listing)) {
    failure = ListingTooLargeText(task, folder);
  } else if (outcome.code != 0 && outcome.transfers <= files.size()) {
    const std::size_t failed = FailedUpload(outcome, files.size());
    failure = FtpFailureText(task, files[failed], outcome);
    begun = failed + (ReachedTheServer(outcome.code) ? 1 : 0);
  } else if (outcome.code != 0) {
    listing.reset();
  }
  if (!failure.IsEmpty()) {
    // A transfer cut short may have left its file, even one of no bytes.
    const std::vector<CString> made(temporaries.begin(), temporaries.begin() + static_cast<std::ptrdiff_t>(begun));
    const CString left = RemoveFromFtp(curl, task, made, document, unattended);
    if (!left.IsEmpty() || outcome.code == kCurlTimedOut) turn.KeepRecord();
    text = failure + left + notes;
    return false;
  }
  FtpCommit commit(curl, task, files, temporaries, folder, run, listing, document, unattended);
  bool placed = commit.Run(files.size(), text);
  const CString refusal = commit.RenamesRefused();
  if (!refusal.IsEmpty()) placed = PublishInPlace(curl, task, files, temporaries, refusal, document, unattended, text);
  if (commit.KeepsRecord()) turn.KeepRecord();
  text = placed ? notes + text : text + notes;
  return placed;
}

#include "dashboard/engine/FtpCommit.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dashboard/engine/BackedUpCommit.h"
#include "dashboard/engine/DeadRunFiles.h"
#include "dashboard/engine/FtpSite.h"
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
// curl does not hold its own bound while it waits for the answer to a command (a rename the
// server never answers, or answers a "250-" line at a time): a watchdog ends it this many
// seconds past that bound, and kills it as many seconds later.
constexpr int kWatchdogGrace = 2;
// The watchdog's exit codes when it ended curl: by its first signal, or by the kill.
constexpr int kWatchdogEnded = 124;
constexpr int kWatchdogKilled = 128 + 9;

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
// curl's code when the file a command names is not there.
constexpr int kCurlRemoteFileNotFound = 78;
// curl's code when the server refused a listing command.
constexpr int kCurlListingRefused = 19;

// What one run of curl came to: its exit code, what it wrote (a line per transfer begun, or
// what the server said of a file), and its own words on a failure.
struct CurlOutcome {
  int code = -1;
  std::size_t transfers = 0;
  CString out;
  CString said;
};

// One publishing run's way to the server, and what the run has learnt of the server's ways.
struct FtpServer {
  const CString& curl;
  const TaskMap& task;
  const CString& folder;
  CDashboardDoc* document;
  bool unattended;
  // The listing command the server answers, an index into kListings.
  std::size_t listing = 0;
  // Its listings leave out names that begin with a dot: such a name is asked of it alone.
  bool hidesDots = false;
};

CurlOutcome RunCurl(const FtpServer& server, CurlUpload command, const CString& caption) {
  CurlOutcome outcome;
  if (!command.error.IsEmpty()) {
    outcome.said = command.error;
    return outcome;
  }
  const CString sent_file = server.document->m_strTempFolder + u"/curl.out";
  const CString said_file = server.document->m_strTempFolder + u"/curl.log";
  // A curl that is not there is left to fail to start.
  const bool curlThere = ::access(command.argv.front().ToUtf8().c_str(), X_OK) == 0;
  const FtpLimits limits = GetFtpLimits();
  const long long bound = limits.whole + command.bytes / kSlowestBytesPerSecond;
  // A line per transfer begun, which tells the upload that failed.
  command.argv.insert(command.argv.begin() + 1, {u"-w", u"\n", u"--connect-timeout", Decimal(limits.connect), u"--speed-limit", u"1",
                                                 u"--speed-time", Decimal(limits.stall), u"--max-time", Decimal(bound)});
  const CString watchdog = FindSystemProgram(u"timeout");
  const bool watched = curlThere && !watchdog.IsEmpty();
  if (watched) {
    // In the foreground it stays in the group the run ends (Enter in the wait dialog, the run
    // itself killed), curl with it.
    command.argv.insert(command.argv.begin(),
                        {watchdog, u"--foreground", u"--kill-after=" + Decimal(kWatchdogGrace), Decimal(bound + kWatchdogGrace)});
  }
  // No file curl writes, a listing above all, grows past the bound: the system stops curl there.
  const CString prlimit = FindSystemProgram(u"prlimit");
  if (curlThere && !prlimit.IsEmpty()) command.argv.insert(command.argv.begin(), {prlimit, u"--fsize=" + Decimal(limits.listing + 1), u"--"});
  pelmaris::core::ProcessOptions options;
  options.argv = command.argv;
  options.stdin_text = command.config;
  options.stdout_file = sent_file;
  options.stderr_file = said_file;
  // The watchdog's curl is no child of ours: the parent-death signal would not reach it.
  options.end_descendants_with_caller = true;
  outcome.code = RunCommandWithWait(server.document->GetServices(), caption, options, server.unattended);
  if (watched && (outcome.code == kWatchdogEnded || outcome.code == kWatchdogKilled)) outcome.code = kCurlTimedOut;
  outcome.out = ReadTextFile(sent_file, u"UTF-8");
  if (outcome.code == 0) return outcome;
  const std::string lines = outcome.out.ToUtf8();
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

// Commands on one file that run only when it is there, by bare names from its folder.
CurlOutcome OnFtpFile(const FtpServer& server, const CString& path, const std::vector<CString>& commands, const CString& caption) {
  std::vector<CString> after;
  for (const auto& command : commands) after.push_back(u"-" + command);
  return RunCurl(server, BuildCurlCommands(server.curl, server.task, after, path), caption);
}

CurlOutcome RenameOnFtp(const FtpServer& server, const CString& from, const CString& to, const CString& caption) {
  return OnFtpFile(server, from, {u"RNFR " + BareName(from), u"RNTO " + BareName(to)}, caption);
}

// The listing commands that give each name's kind, the first a server answers used: MLSD, then
// LIST asked for every name, then LIST as it stands.
constexpr const char16_t* kListings[] = {u"MLSD", u"LIST -a", u"LIST"};

CString ListFile(CDashboardDoc* document) { return document->m_strTempFolder + u"/curl.list"; }

CString ListingTooLargeText(const TaskMap& task, const CString& folder) {
  return u"The listing of the folder \"" + pelmaris::core::LogValue(folder) + u"\" on the FTP server " + ServerText(task) + u" is larger than " +
         Decimal(GetFtpLimits().listing) + u" bytes, more than the folder of a published dashboard holds: it was not read, and nothing was published.";
}

// The listing curl wrote; false when it is larger than a listing may be (curl was stopped there).
bool ReadListing(const FtpServer& server, FtpSite& site, CString& failure) {
  const long long limit = GetFtpLimits().listing;
  const UniqueFd file(::open(ListFile(server.document).ToUtf8().c_str(), O_RDONLY | O_CLOEXEC));
  const std::string bytes = file.IsOpen() ? ReadAtMost(file.Get(), static_cast<std::size_t>(limit) + 1) : std::string();
  if (static_cast<long long>(bytes.size()) > limit) {
    failure = ListingTooLargeText(server.task, server.folder);
    return false;
  }
  site = server.listing == 0 ? FtpSite::FromMlsd(bytes) : FtpSite::FromList(bytes);
  return true;
}

CString NotListedText(const FtpServer& server, const CurlOutcome& outcome) {
  return CurlExitText(outcome.code) + u"\r\nThe folder \"" + pelmaris::core::LogValue(server.folder) + u"\" on the FTP server " +
         ServerText(server.task) + u" could not be listed: " + pelmaris::core::LogValue(outcome.said);
}

// The folder as the server lists it now, by the first listing command it answers. False, with
// the text that says why, when it gives no listing.
bool ListFtpFolder(FtpServer& server, FtpSite& site, CString& failure, const CString& caption) {
  CurlOutcome outcome;
  for (; server.listing < std::size(kListings); ++server.listing) {
    ::unlink(ListFile(server.document).ToUtf8().c_str());
    const CurlUpload command = BuildCurlListing(server.curl, server.task, server.folder, ListFile(server.document), kListings[server.listing]);
    outcome = RunCurl(server, command, caption);
    if (outcome.code == 0) return ReadListing(server, site, failure);
    if (outcome.code != kCurlListingRefused) break;
  }
  server.listing = std::min(server.listing, std::size(kListings) - 1);
  failure = NotListedText(server, outcome);
  return false;
}

// The size curl -I reports for a file, -1 when the server gave none.
long long ContentLength(const CString& headers) {
  const int at = headers.Find(u"Content-Length: ");
  if (at < 0) return -1;
  long long size = -1;
  return std::sscanf(headers.Mid(at + 16).ToUtf8().c_str(), "%lld", &size) == 1 ? size : -1;
}

// What the folder holds at path's name: the listing's entry. A name that begins with a dot,
// where the server's listings leave those out, is asked of the server alone; where it tells
// nothing (no size), the listing's word stands.
std::optional<FtpSite::Entry> Look(const FtpServer& server, const FtpSite& site, const CString& path, const CString& caption) {
  const CString name = BareName(path);
  if (!server.hidesDots || name.Left(1) != u".") return site.Find(name);
  const CurlOutcome outcome = OnFtpFile(server, path, {}, caption);
  if (outcome.code == kCurlRemoteFileNotFound) return std::nullopt;
  const long long size = ContentLength(outcome.out);
  if (outcome.code == 0 && size >= 0) return FtpSite::Entry{name, FtpSite::Kind::file, size};
  return site.Find(name);
}

// Whether the server, asked of a name alone, says that one which is surely not there is not:
// one that gives no sizes, or gives one for any name, tells nothing by it.
bool TellsMissingNames(const FtpServer& server) {
  const CString missing = server.folder + u".pelmaris-" + CreateGuidString() + u".none";
  return OnFtpFile(server, missing, {}, kPuttingBackCaption).code == kCurlRemoteFileNotFound;
}

// A file of that size (any, when size is negative); a listing without sizes tells only that it
// is a file.
bool IsFileOfSize(const std::optional<FtpSite::Entry>& entry, long long size) {
  return entry && entry->kind == FtpSite::Kind::file && (size < 0 || entry->size < 0 || entry->size == size);
}

// What a name holds, for a log that says file by file what the site holds.
CString HoldsText(const std::optional<FtpSite::Entry>& entry, long long size) {
  if (!entry) return u"nothing";
  if (entry->kind == FtpSite::Kind::folder) return u"a folder";
  if (entry->kind != FtpSite::Kind::file) return u"something that is no file";
  if (IsFileOfSize(entry, size)) return u"the new file";
  return u"a file of " + Decimal(entry->size) + u" bytes, not the " + Decimal(size) + u" bytes uploaded";
}

// Best effort, each file in turn; a listing then tells which are still there (seen gets it, when
// there was any to remove). The text to log naming those that are, else empty.
CString RemoveFromFtp(FtpServer& server, const std::vector<CString>& paths, std::optional<FtpSite>& seen) {
  if (paths.empty()) return CString();
  seen.reset();
  CString why;
  for (std::size_t from = 0; from < paths.size();) {
    std::vector<CString> commands;
    // Paths in URLs start at the login folder; so do the commands without the leading "/".
    for (std::size_t i = from; i < paths.size(); ++i) commands.push_back(u"-DELE " + paths[i].Mid(1));
    const CurlOutcome outcome = RunCurl(server, BuildCurlCommands(server.curl, server.task, commands), kRemovingCaption);
    if (outcome.code == 0) break;
    why = outcome.said;
    const std::size_t refused = RefusedCommand(commands, outcome);
    if (refused == commands.size()) break;
    from += refused + 1;
  }
  std::vector<CString> left = paths;
  FtpSite site;
  CString failure;
  if (ListFtpFolder(server, site, failure, kRemovingCaption)) {
    left.clear();
    for (const auto& path : paths) {
      if (Look(server, site, path, kRemovingCaption)) left.push_back(path);
    }
    seen = site;
    if (why.IsEmpty()) why = u"the server lists them still";
  } else {
    return u"\r\nThe files " + Named(left) + u" that the run left may be left on the FTP server " + ServerText(server.task) +
           u": the folder could not be listed to see.";
  }
  if (left.empty()) return CString();
  return u"\r\nThe files " + Named(left) + u" that the run left could not be removed from the FTP server " + ServerText(server.task) + u": " +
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

// The upload was answered, but the server does not list its file whole.
CString UploadNotShownText(const TaskMap& task, const PublishedFile& file, const CString& temporary, const std::optional<FtpSite::Entry>& entry,
                           long long size) {
  return u"The upload of \"" + pelmaris::core::LogValue(file.destination) + u"\" to the FTP server " + ServerText(task) +
         u" failed: the server lists at \"" + pelmaris::core::LogValue(temporary) + u"\" " + HoldsText(entry, size) + u".";
}

// Every file is up by then: a failed rename is no failed upload.
CString FtpRenameFailureText(const TaskMap& task, const CString& from, const CString& to, const CurlOutcome& outcome) {
  const CString cause = outcome.said.IsEmpty() ? CString() : u": " + pelmaris::core::LogValue(outcome.said);
  return CurlExitText(outcome.code) + u"\r\nThe uploaded files could not be put in place on the FTP server " + ServerText(task) + u": \"" +
         pelmaris::core::LogValue(from) + u"\" could not be renamed to \"" + pelmaris::core::LogValue(to) + u"\"" + cause;
}

CString RenameNotShownText(const TaskMap& task, const CString& from, const CString& to) {
  return u"The uploaded files could not be put in place on the FTP server " + ServerText(task) + u": it answered that \"" +
         pelmaris::core::LogValue(from) + u"\" was renamed to \"" + pelmaris::core::LogValue(to) + u"\", but its listing does not show it.";
}

CString FolderStandsText(const TaskMap& task, const CString& path) {
  return u"The FTP server " + ServerText(task) + u" holds a folder at \"" + pelmaris::core::LogValue(path) +
         u"\", where a file of the dashboard goes: the folder was left as it is.";
}

// Success only as the server shows it once the run's last step is done: every published name a
// file of the size uploaded. Else failure says, file by file, what the folder holds.
bool ShownPublished(FtpServer& server, const std::vector<PublishedFile>& files, const std::vector<long long>& sizes,
                    const std::optional<FtpSite>& seen, CString& failure) {
  FtpSite site;
  if (seen) {
    site = *seen;
  } else if (!ListFtpFolder(server, site, failure, kPlacingCaption)) {
    failure += u"\r\nWhether the dashboard is in place could not be checked.";
    return false;
  }
  CString holds;
  bool whole = true;
  for (std::size_t index = 0; index < files.size(); ++index) {
    const auto entry = Look(server, site, files[index].destination, kPlacingCaption);
    whole = whole && IsFileOfSize(entry, sizes[index]);
    holds += u"\r\n\"" + pelmaris::core::LogValue(files[index].destination) + u"\": " + HoldsText(entry, sizes[index]);
  }
  if (whole) return true;
  failure = u"The FTP server " + ServerText(server.task) + u" does not list the dashboard in place once the run was done; it lists at" + holds;
  return false;
}

// The files each go to the destination under a temporary name first; then the destination's
// file is renamed to its backup name (when it has one) and the temporary into place, file by
// file, the page last. Each rename counts as done only when a listing shows it done.
class FtpCommit final : public BackedUpCommit {
 public:
  FtpCommit(FtpServer& server, const std::vector<PublishedFile>& files, const std::vector<CString>& temporaries, const CString& run,
            const FtpSite& site, const std::vector<long long>& sizes)
      : m_server(server), m_files(files), m_temporaries(temporaries), m_run(run), m_site(site), m_sizes(sizes) {}

  // The server refused the first rename, before any published file was replaced; the refusal.
  const CString& RenamesRefused() const { return m_renamesRefused; }
  // What the run left may change yet, or may be on the server still: the run's record stays
  // for the next run. Never when a replaced file could not be put back: the next run would take
  // its backup, the last good file, for a leftover.
  bool KeepsRecord() const { return m_unsettled || (!m_putBackFailed && (m_unanswered || m_leftBehind)); }
  // The folder as listed after the run's last step, when it was listed then.
  const std::optional<FtpSite>& LastListing() const { return m_seen; }

 private:
  // One rename: a file's KeepOld (keep) or its PutNew.
  struct Step {
    std::size_t index;
    bool keep;
  };

  // The destination's file as the server spells it, renamed aside by keep.
  CString From(const Step& step) const { return step.keep ? m_kept[step.index] : m_temporaries[step.index]; }
  CString To(const Step& step) const { return step.keep ? Backup(step.index) : Destination(step.index); }
  std::optional<FtpSite::Entry> LookNow(const FtpSite& site, const CString& path) const { return Look(m_server, site, path, kPlacingCaption); }

  std::optional<FtpSite> ListNow(const CString& caption) {
    FtpSite site;
    CString failure;
    if (!ListFtpFolder(m_server, site, failure, caption)) return std::nullopt;
    return site;
  }

  // Nothing was renamed: the first step fails with failure.
  bool NothingPlaced(const CString& failure) {
    m_failing = Step{0, true};
    m_failure = failure;
    return true;
  }

  bool Prepare(std::size_t count, CString& text) override {
    for (std::size_t index = 0; index < count; ++index) {
      const auto entry = LookNow(m_site, Destination(index));
      if (entry && entry->kind == FtpSite::Kind::folder) return NothingPlaced(FolderStandsText(m_server.task, Destination(index)));
      if (entry && entry->kind != FtpSite::Kind::file) return NothingPlaced(NotAFileText(Destination(index), u"its listing shows no file there"));
      m_had.push_back(entry.has_value());
      m_kept.push_back(entry ? m_server.folder + entry->name : Destination(index));
      m_oldSizes.push_back(entry ? entry->size : -1);
    }
    if (const CString failure = NoFileAside(); !failure.IsEmpty()) return NothingPlaced(failure);
    std::vector<CString> commands;
    std::vector<std::size_t> stepOf;
    for (std::size_t index = 0; index < count; ++index) {
      for (const bool keep : {true, false}) {
        if (keep && !m_had[index]) continue;
        const Step step{index, keep};
        commands.push_back(u"-RNFR " + BareName(From(step)));
        commands.push_back(u"-RNTO " + BareName(To(step)));
        stepOf.resize(commands.size(), m_steps.size());
        m_steps.push_back(step);
      }
    }
    // The backups go in a run of their own once every rename is shown done: until then a backup
    // there is what shows a file was renamed aside.
    m_outcome = RunCurl(m_server, BuildCurlCommands(m_server.curl, m_server.task, commands, m_server.folder), kPlacingCaption);
    return Settle(commands, stepOf, text);
  }

  // A listing may call a folder a file: where the server gives sizes, one it says is not there
  // is never renamed aside. A server that gives none leaves the listing's word standing.
  CString NoFileAside() {
    std::vector<CString> kept;
    for (std::size_t index = 0; index < m_had.size(); ++index) {
      if (m_had[index]) kept.push_back(m_kept[index]);
    }
    if (kept.empty()) return CString();
    const CurlOutcome outcome = RunCurl(m_server, BuildCurlChecks(m_server.curl, m_server.task, kept), kPlacingCaption);
    if (outcome.code != kCurlRemoteFileNotFound) return CString();
    for (std::size_t index = 0; index < m_had.size(); ++index) {
      if (m_had[index] && OnFtpFile(m_server, m_kept[index], {}, kPlacingCaption).code == kCurlRemoteFileNotFound) {
        return NotAFileText(m_kept[index], u"it gives no size for it");
      }
    }
    return CString();
  }

  // What stands at path is no file as far as the server tells: a folder, or something else.
  CString NotAFileText(const CString& path, const CString& why) {
    if (OnFtpFile(m_server, m_server.folder, {u"CWD " + BareName(path)}, kPlacingCaption).code == 0) return FolderStandsText(m_server.task, path);
    return u"The FTP server " + ServerText(m_server.task) + u" may hold no file at \"" + pelmaris::core::LogValue(path) + u"\" (" + why +
           u"): it was left as it is, and nothing was published.";
  }

  // The renames run in order, so those done are the first ones: each counts as done only when
  // the listing taken after them shows it so, whatever the server answered. False, with the
  // text, when the server gives no listing.
  bool Settle(const std::vector<CString>& commands, const std::vector<std::size_t>& stepOf, CString& text) {
    m_seen = ListNow(kPlacingCaption);
    if (!m_seen) return Unknown(text);
    std::size_t done = 0;
    while (done < m_steps.size() && Done(*m_seen, m_steps[done])) ++done;
    if (done == m_steps.size()) return true;
    const std::size_t refused = RefusedCommand(commands, m_outcome);
    const bool refusedHere = refused < commands.size() && stepOf[refused] == done;
    if (done == 0 && refusedHere) {
      m_renamesRefused = m_outcome.said;
      return false;
    }
    m_failing = m_steps[done];
    m_unanswered = m_outcome.code != 0 && refused == commands.size();
    UndoLaterSteps(done + 1);
    m_failure = refusedHere || m_unanswered ? FtpRenameFailureText(m_server.task, From(m_steps[done]), To(m_steps[done]), m_outcome)
                                            : RenameNotShownText(m_server.task, From(m_steps[done]), To(m_steps[done]));
    return true;
  }

  // A server that answers renames it does not do may do the ones after: those are undone, the
  // last first, so that the files put back are those before the first one not done.
  void UndoLaterSteps(std::size_t from) {
    std::vector<CString> stayed;
    for (std::size_t step = m_steps.size(); step-- > from;) {
      if (!Done(*m_seen, m_steps[step])) continue;
      RenameOnFtp(m_server, To(m_steps[step]), From(m_steps[step]), kPuttingBackCaption);
      m_seen = ListNow(kPuttingBackCaption);
      if (!m_seen || Done(*m_seen, m_steps[step])) {
        stayed.push_back(Destination(m_steps[step].index));
        if (!m_seen) break;
      }
    }
    if (stayed.empty()) return;
    m_putBackFailed = true;
    m_failure += u"\r\nThe server did later renames too, which could not all be undone; these now differ from the last good run: " + Named(stayed);
  }

  bool Done(const FtpSite& site, const Step& step) const {
    if (step.keep) return IsFileOfSize(LookNow(site, Backup(step.index)), m_oldSizes[step.index]);
    return !LookNow(site, m_temporaries[step.index]) && IsFileOfSize(LookNow(site, Destination(step.index)), m_sizes[step.index]);
  }

  bool Unknown(CString& text) {
    m_unsettled = true;
    std::vector<CString> destinations;
    std::vector<CString> left;
    for (std::size_t index = 0; index < m_files.size(); ++index) {
      destinations.push_back(Destination(index));
      left.push_back(m_temporaries[index]);
      if (m_had[index]) left.push_back(Backup(index));
    }
    text = CurlExitText(m_outcome.code) + u"\r\nThe uploaded files could not all be put in place on the FTP server " + ServerText(m_server.task) +
           u": " + pelmaris::core::LogValue(m_outcome.said) + u"\r\nWhich of them went in place could not be checked: the folder could not be listed." +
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
    if (!m_failing || m_failing->index != index) return true;
    failure = m_failure;
    return false;
  }
  // Put back under the name the server spelt it by, as the listing then shows it: the backup
  // gone, the last good file in its place.
  bool PutOldBack(std::size_t index) override {
    RenameOnFtp(m_server, Backup(index), m_kept[index], kPuttingBackCaption);
    m_seen = ListNow(kPuttingBackCaption);
    const bool back = m_seen && !LookNow(*m_seen, Backup(index)) && IsFileOfSize(LookNow(*m_seen, m_kept[index]), m_oldSizes[index]);
    m_putBackFailed = m_putBackFailed || !back;
    return back;
  }
  bool RemoveNew(std::size_t index) override {
    OnFtpFile(m_server, Destination(index), {u"DELE " + BareName(Destination(index))}, kPuttingBackCaption);
    m_seen = ListNow(kPuttingBackCaption);
    const bool removed = m_seen && !LookNow(*m_seen, Destination(index));
    m_putBackFailed = m_putBackFailed || !removed;
    return removed;
  }
  bool BackupLeavesFileInPlace() const override { return false; }
  CString RemoveBackups(const std::vector<std::size_t>& indexes) override {
    std::vector<CString> backups;
    for (const std::size_t index : indexes) backups.push_back(Backup(index));
    return Removed(RemoveFromFtp(m_server, backups, m_seen));
  }
  CString RemoveUnplaced(std::size_t from) override {
    // Never a name already renamed into place: the files before from.
    const std::vector<CString> left(m_temporaries.begin() + static_cast<std::ptrdiff_t>(from), m_temporaries.end());
    return Removed(RemoveFromFtp(m_server, left, m_seen));
  }
  CString Removed(const CString& left) {
    m_leftBehind = m_leftBehind || !left.IsEmpty();
    return left;
  }
  CString Destination(std::size_t index) const override { return m_files[index].destination; }
  CString Backup(std::size_t index) const override { return PublishingTurn::BesideName(Destination(index), m_run, "old"); }

  FtpServer& m_server;
  const std::vector<PublishedFile>& m_files;
  const std::vector<CString>& m_temporaries;
  const CString& m_run;
  // The folder as the uploads left it.
  const FtpSite& m_site;
  // The bytes of each file uploaded.
  const std::vector<long long>& m_sizes;
  // Whether each destination held a file before the run, that file's path as the server spells
  // it, and its size.
  std::vector<bool> m_had;
  std::vector<CString> m_kept;
  std::vector<long long> m_oldSizes;
  std::vector<Step> m_steps;
  CurlOutcome m_outcome;
  std::optional<FtpSite> m_seen;
  // The first rename that is not shown done, and the text of its failure.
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

// A dead run's files on the server, as its listing shows them. A backup there is the replaced
// file itself, renamed aside: it goes only once it is back under its own name, or once its own
// name holds a file again.
bool ClearDeadFtpRun(FtpServer& server, const std::vector<PublishingTurn::File>& files, CString& text) {
  // The folder as last listed, until a rename changes it.
  std::optional<FtpSite> site;
  CString unlisted;
  const auto listed = [&]() -> const FtpSite* {
    if (site) return &*site;
    FtpSite fresh;
    if (!ListFtpFolder(server, fresh, unlisted, kPuttingBackCaption)) return nullptr;
    // Until the run's own uploads tell, a folder that shows no name with a dot may hide them.
    server.hidesDots = !fresh.ShowsDotNames() && TellsMissingNames(server);
    site = fresh;
    return &*site;
  };
  const auto look = [&](const CString& path) { return Look(server, *listed(), path, kPuttingBackCaption); };
  const auto find = [&](const CString& path, CString& why) {
    if (!listed()) {
      why = unlisted;
      return DeadRunFile::unknown;
    }
    const auto entry = look(path);
    if (!entry) return DeadRunFile::absent;
    if (entry->kind == FtpSite::Kind::file) return DeadRunFile::present;
    why = u"the server lists no file there.";
    return DeadRunFile::foreign;
  };
  const auto move = [&](const CString& from, const CString& to) {
    RenameOnFtp(server, from, to, kPuttingBackCaption);
    site.reset();
    return listed() && !look(from) && IsFileOfSize(look(to), -1);
  };
  const auto remove = [&](const std::vector<CString>& paths) {
    std::vector<CString> removed;
    CString left;
    for (const auto& path : paths) {
      const auto file = std::find_if(files.begin(), files.end(), [&](const PublishingTurn::File& f) { return server.folder + f.backup == path; });
      if (file == files.end()) {
        removed.push_back(path);
        continue;
      }
      const CString target = server.folder + file->target;
      if (listed() && IsFileOfSize(look(target), -1)) {
        removed.push_back(path);
      } else if (!listed() || !move(path, target)) {
        left += u"\r\nThe backup \"" + pelmaris::core::LogValue(path) + u"\" of \"" + pelmaris::core::LogValue(target) +
                u"\", which a publishing run that died had renamed aside, was left: that name could not be checked, or the file could not be "
                u"put back there.";
      }
    }
    std::optional<FtpSite> seen;
    return left + RemoveFromFtp(server, removed, seen);
  };
  return ClearDeadRun(server.folder, files, {find, move, remove}, text);
}

// The server lets this account upload and overwrite but not rename: each file goes up in place,
// in order, the page last, as a plain upload does; then the temporaries go.
bool PublishInPlace(FtpServer& server, const std::vector<PublishedFile>& files, const std::vector<CString>& temporaries,
                    const std::vector<long long>& sizes, const CString& refusal, CString& text) {
  std::vector<std::pair<CString, CString>> uploads;
  for (const auto& file : files) uploads.emplace_back(file.source, file.destination);
  const CurlOutcome outcome = RunCurl(server, BuildCurlUploads(server.curl, server.task, uploads), kPlacingCaption);
  std::optional<FtpSite> seen;
  const CString left = RemoveFromFtp(server, temporaries, seen);
  const CString how = u"The FTP server " + ServerText(server.task) + u" does not let this account rename files (" +
                      pelmaris::core::LogValue(refusal) + u"): the site was replaced file by file, the page last.";
  if (outcome.code == 0) {
    CString failure;
    const bool shown = ShownPublished(server, files, sizes, seen, failure);
    text = shown ? u"\r\n" + how + left : failure + u"\r\n" + how + left;
    return shown;
  }
  const std::size_t failed = FailedUpload(outcome, files.size());
  std::vector<CString> replaced;
  for (std::size_t i = 0; i <= failed; ++i) replaced.push_back(files[i].destination);
  text = FtpFailureText(server.task, files[failed], outcome) + u"\r\n" + how + u"\r\nThese now differ from the last good run: " + Named(replaced) +
         left;
  return false;
}

// Each file's bytes, as its upload must leave it on the server; -1 (any) for one that is no
// regular file, whose bytes are known only as they are read.
std::vector<long long> SizesOf(const std::vector<PublishedFile>& files) {
  std::vector<long long> sizes;
  for (const auto& file : files) {
    struct stat info {};
    const bool regular = ::stat(file.source.ToUtf8().c_str(), &info) == 0 && S_ISREG(info.st_mode);
    sizes.push_back(regular ? static_cast<long long>(info.st_size) : -1);
  }
  return sizes;
}

// After the uploads' run: the folder's listing, which the run took after its uploads, and whether
// the server lists every temporary whole. Empty when so, else the failure, with begun the
// uploads that may have made their files.
CString UploadsShown(FtpServer& server, const std::vector<PublishedFile>& files, const std::vector<CString>& temporaries,
                     const std::vector<long long>& sizes, const CurlOutcome& outcome, FtpSite& site, std::size_t& begun) {
  begun = files.size();
  // A listing stopped at its bound stopped curl before it could tell how far the uploads went.
  CString failure;
  if (!ReadListing(server, site, failure)) return failure;
  if (outcome.code != 0 && outcome.transfers <= files.size()) {
    const std::size_t failed = FailedUpload(outcome, files.size());
    begun = failed + (ReachedTheServer(outcome.code) ? 1 : 0);
    return FtpFailureText(server.task, files[failed], outcome);
  }
  if (outcome.code == kCurlListingRefused) ++server.listing;
  if (outcome.code != 0 && (outcome.code != kCurlListingRefused || !ListFtpFolder(server, site, failure, kPlacingCaption))) {
    return failure.IsEmpty() ? NotListedText(server, outcome) : failure;
  }
  // A listing that shows none of the run's own temporaries leaves out names that begin with a dot.
  server.hidesDots = std::none_of(temporaries.begin(), temporaries.end(), [&](const CString& path) { return site.Find(BareName(path)); });
  for (std::size_t index = 0; index < files.size(); ++index) {
    const auto entry = Look(server, site, temporaries[index], kPlacingCaption);
    if (!IsFileOfSize(entry, sizes[index])) return UploadNotShownText(server.task, files[index], temporaries[index], entry, sizes[index]);
  }
  return CString();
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
  FtpServer server{curl, task, folder, document, unattended};
  CString notes;
  if (!turn.RemoveLeftovers(
          [&](const CString&, const std::vector<PublishingTurn::File>& dead, CString& left) { return ClearDeadFtpRun(server, dead, left); },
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
  const std::vector<long long> sizes = SizesOf(files);
  // One curl run for all, which stops at the first that fails; the folder's listing follows the
  // uploads in the same run.
  std::vector<std::pair<CString, CString>> uploads;
  for (std::size_t i = 0; i < files.size(); ++i) uploads.emplace_back(files[i].source, temporaries[i]);
  ::unlink(ListFile(document).ToUtf8().c_str());
  const CurlOutcome outcome =
      RunCurl(server, BuildCurlUploads(curl, task, uploads, folder, ListFile(document), kListings[server.listing]), kPlacingCaption);
  FtpSite site;
  std::size_t begun = 0;
  if (const CString failure = UploadsShown(server, files, temporaries, sizes, outcome, site, begun); !failure.IsEmpty()) {
    // A transfer cut short may have left its file, even one of no bytes.
    const std::vector<CString> made(temporaries.begin(), temporaries.begin() + static_cast<std::ptrdiff_t>(begun));
    std::optional<FtpSite> seen;
    const CString left = RemoveFromFtp(server, made, seen);
    if (!left.IsEmpty() || outcome.code == kCurlTimedOut) turn.KeepRecord();
    text = failure + left + notes;
    return false;
  }
  FtpCommit commit(server, files, temporaries, run, site, sizes);
  bool placed = commit.Run(files.size(), text);
  const CString refusal = commit.RenamesRefused();
  if (!refusal.IsEmpty()) {
    placed = PublishInPlace(server, files, temporaries, sizes, refusal, text);
  } else if (CString failure; placed && !ShownPublished(server, files, sizes, commit.LastListing(), failure)) {
    placed = false;
    text = failure + text;
  }
  if (commit.KeepsRecord()) turn.KeepRecord();
  text = placed ? notes + text : text + notes;
  return placed;
}

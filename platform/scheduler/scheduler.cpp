#include "platform/scheduler/scheduler.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <span>
#include <string_view>
#include <thread>
#include <variant>

#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/folders.h"
#include "platform/core/process.h"
#include "platform/core/program_folder.h"
#include "platform/core/stable_hash.h"
#include "platform/core/text_codec.h"
#include "platform/core/text_escape.h"
#include "platform/scheduler/cron_block.h"
#include "platform/scheduler/next_run.h"
#include "platform/scheduler/store_folder.h"

namespace pelmaris::scheduler {
namespace {

constexpr std::uint32_t kItemMagic = 0x4A424D50;  // "PMBJ"
// 2 added the flags, 3 the desktop's settings beyond the two data folders, 4 keeps every setting
// as the bytes the desktop had; 1 to 3 are still read.
constexpr std::uint32_t kItemVersion = 4;
constexpr std::size_t kMaxNameBytes = 200;  // leaves room for ".job", ".lock", ".run" and ".out" in a file name
// Runs the item's program and keeps, beside the item's base path ($0), its run record (".run":
// the start time in seconds since the epoch on the first line, the exit code on the second once
// the program has ended) and the last 64 KiB of what the program wrote to its standard output and
// error (".out"), so that a run without a log of its own still tells why it failed. Only that end
// is ever held (tail keeps it as the output streams by), so a chatty program fills no disk. Every
// file is written in a new folder of mktemp's (made exclusively, open to the user alone), where
// nobody can have placed a link, and renamed into place, which replaces a link there instead of
// writing where it points. The item's lock keeps two runs of one item apart. Fixed text: the base
// path, the program and its arguments are positional parameters, never part of the script. Kept
// short: cron refuses a command longer than 998 bytes, and the line holds paths and settings too.
constexpr char16_t kRecordingScript[] =
    u"d=$(mktemp -d \"$0.XXXXXX\")||exit;s=$(date +%s);echo $s>\"$d/r\";mv -f \"$d/r\" \"$0.run\";"
    u"{ \"$@\" 2>&1;echo $?>\"$d/c\";}|tail -c 65536>\"$d/o\";mv -f \"$d/o\" \"$0.out\";"
    u"echo $s>\"$d/r\";cat \"$d/c\">>\"$d/r\";mv -f \"$d/r\" \"$0.run\";rm -r \"$d\"";
// The end of a long output is what tells why a run failed.
constexpr off_t kMaxOutputBytes = 16384;
// cron keeps only the first 999 bytes of a command and drops the rest without a word; every
// line stays shorter than this.
constexpr std::size_t kMaxCronLineBytes = 998;
// The script an item's lines start: 16 hexadecimal digits and this.
constexpr char kScriptSuffix[] = ".sh";
constexpr std::chrono::seconds kCrontabTimeout{5};
constexpr char kDamagedBlock[] = "The crontab holds a damaged Pelmaris block; nothing was changed.";

class FdLock {
 public:
  explicit FdLock(const StoreFolder& store) {
    fd_ = ::openat(store.Descriptor(), "crontab.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FdLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdLock(const FdLock&) = delete;
  FdLock& operator=(const FdLock&) = delete;

 private:
  int fd_ = -1;
};

Result Failure(HRESULT code, const CString& text) { return {code, text}; }

struct InstalledWait {
  CrontabWait wait;
  std::thread::id thread;
};

InstalledWait& Installed() {
  static InstalledWait installed;
  return installed;
}

// A wait this short shows nothing: crontab usually answers at once.
constexpr std::chrono::milliseconds kUnseenWait{250};

// Runs the work through the installed wait when called on its thread, else right here.
Result Waited(const std::function<Result()>& work) {
  const InstalledWait& installed = Installed();
  if (!installed.wait || std::this_thread::get_id() != installed.thread) return work();
  Result result;
  std::exception_ptr failure;
  std::promise<void> ended_promise;
  std::future<void> ended = ended_promise.get_future();
  std::thread worker([&] {
    try {
      result = work();
    } catch (...) {
      failure = std::current_exception();
    }
    ended_promise.set_value();
  });
  if (ended.wait_for(kUnseenWait) != std::future_status::ready) {
    installed.wait([&ended] { return ended.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
  return result;
}

bool IsScriptName(const std::string& file) {
  constexpr std::size_t kDigits = 16;
  return file.size() == kDigits + std::strlen(kScriptSuffix) && file.ends_with(kScriptSuffix) &&
         file.find_first_not_of("0123456789abcdef") == kDigits;
}

std::optional<std::string> ReadBytes(const CString& path) {
  std::ifstream in(path.ToUtf8(), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

CString TrimmedText(const CString& path) {
  std::optional<std::string> bytes = ReadBytes(path);
  CString text(bytes.value_or(std::string()));
  return text.Trim();
}

// What a run needs of the desktop that scheduled it and cron does not give (cron sets HOME):
// the folders the suite's paths and data sources come from and the locale settings (month
// names, separators, and where compiled locales are). Names are desktop variables (letters and
// "_"); values are the bytes the desktop had, never re-encoded.
using Environment = std::vector<std::pair<std::string, std::string>>;

constexpr std::string_view kDataHome = "XDG_DATA_HOME";
constexpr std::string_view kConfigHome = "XDG_CONFIG_HOME";
// In the order of the line; the data folders first, as in lines written before the rest was kept.
constexpr std::string_view kFolderVariables[] = {kDataHome, kConfigHome, "XDG_RUNTIME_DIR", "ODBCINI", "ODBCSYSINI",
                                                 "LOCPATH"};
// Every variable the C library and gettext read a locale from, in the order of the line. A cron
// may start its lines in a locale of its own (Debian's reads /etc/default/locale), so an item
// whose desktop locale is known sets each of them, empty where the desktop had none.
constexpr std::string_view kLocaleVariables[] = {
    "LANG",        "LANGUAGE", "LC_ALL",  "LC_CTYPE",   "LC_NUMERIC",   "LC_TIME",        "LC_COLLATE",       "LC_MONETARY",
    "LC_MESSAGES", "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"};

bool IsListed(std::string_view name, std::span<const std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsLocaleCategory(std::string_view name) {
  return name.size() > 3 && name.starts_with("LC_") &&
         std::all_of(name.begin() + 3, name.end(), [](char ch) { return (ch >= 'A' && ch <= 'Z') || ch == '_'; });
}

// Names that may stand before "=" in an item's line: these alone, so a stored name is never shell text.
bool IsDesktopVariable(std::string_view name) {
  return IsListed(name, kFolderVariables) || IsListed(name, kLocaleVariables) || IsLocaleCategory(name);
}

std::string_view EnvironmentValue(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value == nullptr ? std::string_view() : std::string_view(value);
}

// The running desktop's settings. Left out, since the line sets them empty and the C library
// reads them alike so, and crontab refuses long lines: unset and empty ones, and a category that
// LC_ALL overrides or that names LANG's locale.
Environment DesktopEnvironment() {
  Environment kept;
  const auto keep = [&kept](std::string_view name) {
    if (!EnvironmentValue(name).empty()) kept.emplace_back(name, EnvironmentValue(name));
  };
  std::for_each(std::begin(kFolderVariables), std::end(kFolderVariables), keep);
  for (std::string_view name : {"LANG", "LANGUAGE", "LC_ALL"}) keep(name);
  if (!EnvironmentValue("LC_ALL").empty()) return kept;
  Environment categories;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : text.substr(equals + 1);
    if (name == "LC_ALL" || !IsLocaleCategory(name) || value.empty() || value == EnvironmentValue("LANG")) continue;
    categories.emplace_back(name, value);
  }
  std::sort(categories.begin(), categories.end());
  kept.insert(kept.end(), categories.begin(), categories.end());
  return kept;
}

// The assignments of an item's line, in the order of the lists, other categories after them.
// With the desktop's locale known, each locale variable it had not set is set empty.
Environment LineAssignments(const Environment& kept, bool locale_known) {
  Environment line;
  const auto take = [&](std::string_view name, bool always) {
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const auto& setting) { return setting.first == name; });
    if (found != kept.end()) {
      line.push_back(*found);
    } else if (always) {
      line.emplace_back(name, std::string());
    }
  };
  for (std::string_view name : kFolderVariables) take(name, false);
  for (std::string_view name : kLocaleVariables) take(name, locale_known);
  for (const auto& setting : kept) {
    if (!IsListed(setting.first, kFolderVariables) && !IsListed(setting.first, kLocaleVariables)) line.push_back(setting);
  }
  return line;
}

void WriteValueBytes(CArchive& ar, const std::string& bytes) {
  ar << static_cast<std::uint32_t>(bytes.size());
  ar.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
}

std::string ReadValueBytes(CArchive& ar, const CString& path) {
  std::uint32_t size = 0;
  ar >> size;
  std::string bytes;
  // Read in pieces: a damaged length must not reserve gigabytes before the end shows.
  char piece[4096];
  while (bytes.size() < size) {
    const unsigned wanted = static_cast<unsigned>(std::min<std::size_t>(sizeof piece, size - bytes.size()));
    if (ar.Read(piece, wanted) != wanted) throw CArchiveException(CArchiveException::endOfFile, path);
    bytes.append(piece, wanted);
  }
  return bytes;
}

// The two data folders had slots of their own up to version 3, kept empty since: every setting
// follows the triggers, its value as bytes.
void StoreItem(CArchive& ar, const WorkItem& item, const Environment& environment) {
  ar << kItemMagic << kItemVersion << item.application << item.parameters << item.working_folder
     << item.comment << item.account_name << CString() << CString() << item.flags
     << static_cast<std::uint32_t>(item.triggers.size());
  for (const TASK_TRIGGER& trigger : item.triggers) ar.Write(&trigger, sizeof trigger);
  ar << static_cast<std::uint32_t>(environment.size());
  for (const auto& [name, value] : environment) {
    ar << CString(name);
    WriteValueBytes(ar, value);
  }
}

// The settings an item file holds after its triggers (values as UTF-16 text before version 4);
// a name that no desktop setting has makes the file damaged.
void LoadSettings(CArchive& ar, const CString& path, std::uint32_t version, Environment& environment) {
  std::uint32_t count = 0;
  ar >> count;
  for (std::uint32_t setting_idx = 0; setting_idx < count; ++setting_idx) {
    CString name;
    ar >> name;
    if (!IsDesktopVariable(name.ToUtf8())) throw CArchiveException(CArchiveException::badSchema, path);
    std::string value;
    if (version >= 4) {
      value = ReadValueBytes(ar, path);
    } else {
      CString text;
      ar >> text;
      value = text.ToUtf8();
    }
    environment.emplace_back(name.ToUtf8(), std::move(value));
  }
}

// Runs crontab with the given arguments; its output and error text go through files in the
// store folder (held under the crontab lock).
struct CrontabRun {
  bool started = false;
  bool timed_out = false;
  int exit_code = 0;
  CString output_path;
  CString error_text;
};

CrontabRun RunCrontab(const CString& store, const CString& user, std::vector<CString> args) {
  pelmaris::core::ProcessOptions options;
  options.argv = {u"crontab"};
  if (!user.IsEmpty()) {
    options.argv.push_back(u"-u");
    options.argv.push_back(user);
  }
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.working_folder = store;  // crontab keeps only the first 100 bytes of a file name: it gets a short one
  options.environment = {{u"LC_ALL", u"C"}};  // its messages in the words read below
  options.stdout_file = store + u"/crontab.out";
  options.stderr_file = store + u"/crontab.err";
  CrontabRun run;
  run.output_path = options.stdout_file;
  pelmaris::core::Process process;
  if (!process.Start(options)) {
    run.error_text = u"Could not start crontab: " + process.GetError();
    return run;
  }
  run.started = true;
  // A crontab that does not answer (a hung NSS or PAM lookup, a spool on a dead share) holds
  // whoever waits for it: it gets a few seconds, then ends with everything it started.
  run.timed_out = !process.Wait(kCrontabTimeout);
  if (run.timed_out) process.Terminate();
  run.exit_code = process.GetExitCode().value_or(-1);
  run.error_text = TrimmedText(options.stderr_file);
  ::unlink(options.stderr_file.ToUtf8().c_str());
  return run;
}

// Whether crontab -l said that the user has no table yet, as the common crons word it: "no
// crontab for <user>" (ISC/Vixie cron, cronie, the BSDs), busybox's "can't open '<user>': No such
// file or directory", System V's "can't open your crontab file".
bool SaysNoTable(const CString& error_text) {
  CString text = error_text;
  text.MakeLower();
  return text.Find(u"no crontab") >= 0 ||
         (text.Find(u"can't open") >= 0 && (text.Find(u"no such file") >= 0 || text.Find(u"your crontab file") >= 0));
}

// What failed in crontab's own words, or its exit code where it said nothing.
CString CrontabFailure(const CString& what, const CrontabRun& run) {
  CString text;
  if (run.timed_out) {
    text.Format(u"%s: crontab did not answer within %d seconds and was stopped", what.GetString(),
                static_cast<int>(kCrontabTimeout.count()));
    return run.error_text.IsEmpty() ? text + u"." : text + u"; it said: " + run.error_text;
  }
  if (!run.error_text.IsEmpty()) return what + u": " + run.error_text;
  text.Format(u"%s: crontab ended with exit code %d and said nothing.", what.GetString(), run.exit_code);
  return text;
}

std::optional<std::string> ReadCrontab(const CString& store, const CString& user, CString& error) {
  CrontabRun run = RunCrontab(store, user, {u"-l"});
  std::string text = ReadBytes(run.output_path).value_or(std::string());
  ::unlink(run.output_path.ToUtf8().c_str());
  if (!run.started) {
    error = run.error_text;
    return std::nullopt;
  }
  if (!run.timed_out && run.exit_code == 0) return text;
  if (!run.timed_out && SaysNoTable(run.error_text)) return std::string();
  error = CrontabFailure(u"The schedule could not be read (crontab -l)", run);
  return std::nullopt;
}

std::optional<CString> WriteCrontab(const StoreFolder& store, const CString& user, const std::string& text) {
  store.Write("crontab.new", text);
  CrontabRun run = RunCrontab(store.Path(), user, {u"crontab.new"});
  store.Remove("crontab.new");
  ::unlink(run.output_path.ToUtf8().c_str());
  if (run.started && !run.timed_out && run.exit_code == 0) return std::nullopt;
  if (!run.started) return run.error_text;
  return CrontabFailure(u"crontab refused the new schedule", run);
}

// flock, the recording shell, the program and its arguments: what cron and Run start alike.
std::vector<CString> RecordedRun(const CString& item_base, const CString& application, const std::vector<CString>& args) {
  std::vector<CString> argv = {u"flock", u"-n", item_base + u".lock", u"/bin/sh", u"-c", kRecordingScript, item_base,
                               application};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// How a message names a kept setting.
CString SettingField(const std::string& name) {
  if (name == kDataHome) return u"data folder (XDG_DATA_HOME)";
  if (name == kConfigHome) return u"settings folder (XDG_CONFIG_HOME)";
  return u"setting " + CString(name);
}

// A word of the item's script and how a message names it. A kept setting is bytes of the
// desktop's own encoding, read as text only where they are UTF-8: 0x81 in a Latin-1 or Shift-JIS
// value is a byte of that text, not U+0081.
struct CronWord {
  CString field;
  CString text;
  std::optional<std::string> bytes;  // a setting's value that is not UTF-8
};

std::vector<CronWord> CronWords(const WorkItem& item, const std::vector<CString>& args, const Environment& environment) {
  std::vector<CronWord> words = {{u"program", item.application, {}}, {u"working folder", item.working_folder, {}}};
  for (const auto& [name, value] : environment) {
    words.push_back({SettingField(name), CString(value), pelmaris::core::IsValidUtf8(value) ? std::nullopt : std::optional(value)});
  }
  for (const CString& arg : args) words.push_back({u"parameters", arg, {}});
  return words;
}

// Whether the word would end its line or start one of its own: a control character of the text,
// or for bytes that are not text, a C0 control or DEL byte.
bool BreaksLine(const CronWord& word) {
  if (!word.bytes) return pelmaris::core::HasControlCharacter(word.text);
  return std::any_of(word.bytes->begin(), word.bytes->end(), [](char ch) {
    const auto byte = static_cast<unsigned char>(ch);
    return byte < 0x20 || byte == 0x7F;
  });
}

// Why the item cannot have a crontab line: a word holding a line break or another control
// character would end the line and start one of its own. Nothing when every word is fit.
std::optional<CString> UnfitForCrontab(const WorkItem& item, const std::vector<CString>& args,
                                       const Environment& environment) {
  for (const CronWord& word : CronWords(item, args, environment)) {
    if (!BreaksLine(word)) continue;
    return u"The " + word.field + u" of '" + item.GetName() + u"' holds a line break or another control character (" +
           pelmaris::core::LogValue(word.text) + u"); it cannot be scheduled.";
  }
  return std::nullopt;
}

// The script cron starts for an item: the working folder, the kept settings and the recorded run.
// The names are desktop variables (letters and "_"), so only the values need quoting; an empty
// one stays bare.
std::string RunScriptText(const WorkItem& item, const std::vector<CString>& argv, const Environment& assignments) {
  std::string command;
  if (!item.working_folder.IsEmpty()) command = "cd " + ShellWord(item.working_folder.ToUtf8()) + " && ";
  for (const auto& [name, value] : assignments) command += name + "=" + (value.empty() ? "" : ShellWord(value)) + " ";
  command += "flock";
  for (std::size_t arg_idx = 1; arg_idx < argv.size(); ++arg_idx) command += " " + ShellWord(argv[arg_idx].ToUtf8());
  return command + "\n";
}

// What an item puts into the crontab and beside itself. cron keeps only the first 999 bytes of a
// command and drops the rest without a word, so the line holds no name, path or setting of the
// item: it starts a script in the store that holds them all. The script is named after its own
// text, so a crontab that keeps an older line (one that refused the new table) still finds the
// script that line was written for.
struct ItemProjection {
  CronItem cron;
  std::string script_name;  // empty for an item without lines
  std::string script_text;
};

ItemProjection ProjectItem(const CString& store, const CString& name, const WorkItem& item,
                           const std::vector<CString>& args, const Environment& environment, bool locale_known) {
  ItemProjection projection{CronItem{name.ToUtf8(), {}}, {}, {}};
  if (item.flags & TASK_FLAG_DISABLED) return projection;
  const std::vector<CString> argv = RecordedRun(store + u"/" + name, item.application, args);
  std::string text = RunScriptText(item, argv, LineAssignments(environment, locale_known));
  std::string script_name = pelmaris::core::StableHashHex(name.ToUtf8() + '\0' + text) + kScriptSuffix;
  const std::string command = "/bin/sh " + CronShellWord(store.ToUtf8() + "/" + script_name);
  for (const TASK_TRIGGER& trigger : item.triggers) {
    if (std::optional<std::string> fields = CronTimeFields(trigger)) projection.cron.lines.push_back(*fields + " " + command);
  }
  if (projection.cron.lines.empty()) return projection;
  projection.script_name = std::move(script_name);
  projection.script_text = std::move(text);
  return projection;
}

// Why the item's lines (or the block's markers) would not fit in the crontab: the store folder is
// the only text of any length in them. Nothing when they fit.
std::optional<CString> OverlongLine(const CString& store, const CString& name, const ItemProjection& projection) {
  std::size_t longest = CronBlockBegin(store.ToUtf8()).size();
  for (const std::string& line : projection.cron.lines) longest = std::max(longest, line.size());
  if (longest < kMaxCronLineBytes) return std::nullopt;
  CString text;
  text.Format(u"The crontab line of '%s' would be %d bytes long, and cron reads only %d bytes of a line: the scheduler "
              u"folder %s is too long to be named in it. Nothing was changed.",
              name.GetString(), static_cast<int>(longest), static_cast<int>(kMaxCronLineBytes - 1),
              pelmaris::core::LogValue(store).GetString());
  return text;
}

// Removes the store's scripts that no line names any more.
void RemoveScriptsExcept(const StoreFolder& store, const std::vector<std::string>& kept) {
  for (const std::string& file : store.Names()) {
    if (IsScriptName(file) && std::find(kept.begin(), kept.end(), file) == kept.end()) store.Remove(file);
  }
}

// The store folder as it may be used, or the failure that names why not.
std::variant<StoreFolder, Result> OpenStore(const CString& path, bool create) {
  std::variant<StoreFolder, CString> opened = StoreFolder::Open(path, create);
  if (CString* refused = std::get_if<CString>(&opened)) return Failure(E_ACCESS_DENIED, *refused);
  return std::move(std::get<StoreFolder>(opened));
}

std::string JobFileName(const CString& name) { return (name + u".job").ToUtf8(); }

Result NoSuchItem(const CString& bare) { return Failure(E_FILE_NOT_FOUND, u"There is no work item named '" + bare + u"'."); }

// What asking a store that could not be opened for an item gives: no such item where there is no
// store yet, else the refusal.
Result NoStore(const CString& store, const Result& refused, const CString& bare) {
  struct stat status{};
  if (::lstat(store.ToUtf8().c_str(), &status) != 0 && errno == ENOENT) return NoSuchItem(bare);
  return refused;
}

// The run record's lines: the start time, then the exit code when the run has ended.
std::vector<long long> RunRecord(const CString& path) {
  std::istringstream in(ReadBytes(path).value_or(std::string()));
  std::vector<long long> numbers;
  long long number = 0;
  while (numbers.size() < 2 && in >> number) numbers.push_back(number);
  return numbers;
}

}  // namespace

NameFault CheckWorkItemName(const CString& name) {
  if (name.IsEmpty()) return NameFault::kEmpty;
  if (name.Find(u'/') >= 0) return NameFault::kSlash;
  if (name.Find(u"..") >= 0) return NameFault::kDotDot;
  if (pelmaris::core::HasControlCharacter(name)) return NameFault::kControlCharacter;
  // "." names the folder it would be made in (a task's log folder would be the Logs folder).
  if (name.Str().find_first_not_of(u". ") == std::u16string::npos) return NameFault::kDotsAndBlanks;
  if (name.ToUtf8().size() > kMaxNameBytes) return NameFault::kTooLong;
  return NameFault::kNone;
}

bool IsValidWorkItemName(const CString& name) { return CheckWorkItemName(name) == NameFault::kNone; }

CString StripJobSuffix(const CString& name) {
  if (name.GetLength() >= 4 && name.Right(4).CompareNoCase(u".job") == 0) return name.Left(name.GetLength() - 4);
  return name;
}

std::optional<std::vector<CString>> SplitParameters(const CString& parameters) {
  std::vector<CString> args;
  CString word;
  bool in_word = false;
  bool quoted = false;
  int backslashes = 0;
  for (char16_t ch : parameters.Str()) {
    if (ch == u'\\') {
      ++backslashes;
      in_word = true;
      continue;
    }
    if (ch == u'"') {
      word += CString(u'\\', backslashes / 2);
      if (backslashes % 2 == 1) {
        word += ch;
      } else {
        quoted = !quoted;
      }
      backslashes = 0;
      in_word = true;
      continue;
    }
    word += CString(u'\\', backslashes);
    backslashes = 0;
    if ((ch == u' ' || ch == u'\t') && !quoted) {
      if (in_word) args.push_back(word);
      word.Empty();
      in_word = false;
    } else {
      word += ch;
      in_word = true;
    }
  }
  word += CString(u'\\', backslashes);
  if (quoted) return std::nullopt;
  if (in_word) args.push_back(word);
  return args;
}

CString QuoteParameter(const CString& argument) {
  CString quoted = u"\"";
  int backslashes = 0;
  for (char16_t ch : argument.Str()) {
    if (ch == u'\\') {
      ++backslashes;
      continue;
    }
    if (ch == u'"') {
      quoted += CString(u'\\', backslashes * 2 + 1);
    } else {
      quoted += CString(u'\\', backslashes);
    }
    backslashes = 0;
    quoted += ch;
  }
  return quoted + CString(u'\\', backslashes * 2) + u"\"";  // doubled, so the closing quote stays one
}

std::vector<CString> ScheduledTasksCommand(const CString& item_name) {
  std::vector<CString> command{pelmaris::core::GetSiblingProgramPath(u"task"), kScheduledTasksSwitch};
  if (!item_name.IsEmpty()) command.push_back(item_name);
  return command;
}

bool OpenScheduledTasks(const CString& item_name) {
  return pelmaris::core::StartDetached(ScheduledTasksCommand(item_name));
}

// PELMARIS_CRON_DAEMONS (blank-separated names) replaces the names looked for, so that a test can
// stand for a machine without cron while a daemon runs.
bool IsCronRunning() {
  std::vector<CString> daemons{u"cron", u"crond"};
  if (const char* listed = std::getenv("PELMARIS_CRON_DAEMONS")) {
    daemons.clear();
    std::istringstream words(listed);
    for (std::string word; words >> word;) daemons.push_back(CString(word));
  }
  for (const pelmaris::core::ProcessInfo& info : pelmaris::core::ListProcesses()) {
    if (std::find(daemons.begin(), daemons.end(), info.name) != daemons.end()) return true;
  }
  return false;
}

void SetCrontabWait(CrontabWait wait) { Installed() = {std::move(wait), std::this_thread::get_id()}; }

void ProjectAtStartup() {
  const Scheduler scheduler;
  CFileStatus status;
  if (!CFile::GetStatus(scheduler.GetStoreFolder(), status)) return;
  // In a grandchild of its own, so that no start waits for crontab and nothing is left for this
  // program to reap: the child ends at once, and the grandchild belongs to init from then on.
  // Called before the program starts threads or windows, so the copy of it is sound.
  const pid_t child = ::fork();
  if (child < 0) {
    std::cerr << "The schedule could not be rebuilt: " << std::strerror(errno) << '\n';
    return;
  }
  if (child == 0) {
    if (::fork() == 0) {
      ::setsid();
      // It reads and writes nothing there: whoever reads the program's output to its end must not
      // wait for the rebuild.
      const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
      if (nothing >= 0) {
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(nothing, STDOUT_FILENO);
      }
      const Result result = scheduler.Project();
      if (!result.Succeeded()) std::cerr << result.text.ToUtf8() << '\n';
      std::cerr.flush();
    }
    ::_exit(0);
  }
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

Scheduler::Scheduler(CString store_folder, CString crontab_user)
    : store_folder_(std::move(store_folder)), crontab_user_(std::move(crontab_user)) {
  if (store_folder_.IsEmpty()) store_folder_ = pelmaris::core::GetProductFolder() + u"/Scheduler";
}

CString Scheduler::ItemPath(const CString& name) const { return store_folder_ + u"/" + name + u".job"; }

Result Scheduler::NewWorkItem(const CString& name, WorkItem& item) const {
  CString bare = StripJobSuffix(name);
  if (!IsValidWorkItemName(bare)) return Failure(E_INVALID_NAME, u"The name '" + bare + u"' cannot name a work item.");
  CFileStatus status;
  if (CFile::GetStatus(ItemPath(bare), status)) {
    return Failure(E_FILE_EXISTS, u"A work item named '" + bare + u"' already exists.");
  }
  item = WorkItem();
  item.name_ = bare;
  item.store_folder_ = store_folder_;
  item.crontab_user_ = crontab_user_;
  return {};
}

Result Scheduler::Activate(const CString& name, WorkItem& item) const {
  CString bare = StripJobSuffix(name);
  if (!IsValidWorkItemName(bare)) return Failure(E_INVALID_NAME, u"The name '" + bare + u"' cannot name a work item.");
  std::variant<StoreFolder, Result> store = OpenStore(store_folder_, false);
  if (Result* refused = std::get_if<Result>(&store)) return NoStore(store_folder_, *refused, bare);
  return ActivateIn(std::get<StoreFolder>(store), bare, item);
}

// The item file read from the held store folder; the name is checked.
Result Scheduler::ActivateIn(const StoreFolder& store, const CString& bare, WorkItem& item) const {
  const CString path = ItemPath(bare);
  const std::optional<std::string> bytes = store.Read(JobFileName(bare));
  if (!bytes) return NoSuchItem(bare);
  WorkItem loaded;
  try {
    CMemFile file(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
    CArchive ar(&file, CArchive::load);
    std::uint32_t magic = 0;
    std::uint32_t version = 0;
    ar >> magic >> version;
    std::uint32_t count = 0;
    if (magic != kItemMagic || version < 1 || version > kItemVersion) throw CArchiveException(CArchiveException::badSchema, path);
    CString data_home;
    CString config_home;
    ar >> loaded.application >> loaded.parameters >> loaded.working_folder >> loaded.comment >>
        loaded.account_name >> data_home >> config_home;
    if (version >= 2) ar >> loaded.flags;
    ar >> count;
    if (count > file.GetLength() / sizeof(TASK_TRIGGER)) throw CArchiveException(CArchiveException::endOfFile, path);
    loaded.triggers.resize(count);
    for (TASK_TRIGGER& trigger : loaded.triggers) {
      if (ar.Read(&trigger, sizeof trigger) != sizeof trigger) throw CArchiveException(CArchiveException::endOfFile, path);
    }
    if (!data_home.IsEmpty()) loaded.environment_.emplace_back(kDataHome, data_home.ToUtf8());
    if (!config_home.IsEmpty()) loaded.environment_.emplace_back(kConfigHome, config_home.ToUtf8());
    loaded.environment_kept_ = version >= 3;
    if (loaded.environment_kept_) LoadSettings(ar, path, version, loaded.environment_);
  } catch (const CException& e) {
    return Failure(E_BAD_FORMAT, u"The work item file " + path + u" is damaged: " + e.GetErrorMessage());
  }
  loaded.name_ = bare;
  loaded.store_folder_ = store_folder_;
  loaded.crontab_user_ = crontab_user_;
  item = std::move(loaded);
  return {};
}

Result Scheduler::Delete(const CString& name) const {
  return Waited([&] { return DeleteHere(name); });
}

Result Scheduler::DeleteHere(const CString& name) const {
  CString bare = StripJobSuffix(name);
  if (!IsValidWorkItemName(bare)) return Failure(E_INVALID_NAME, u"The name '" + bare + u"' cannot name a work item.");
  std::variant<StoreFolder, Result> opened = OpenStore(store_folder_, false);
  if (Result* refused = std::get_if<Result>(&opened)) return NoStore(store_folder_, *refused, bare);
  const StoreFolder& store = std::get<StoreFolder>(opened);
  FdLock lock(store);
  const std::string file = JobFileName(bare);
  std::optional<std::string> old_bytes = store.Read(file);
  if (!old_bytes) return NoSuchItem(bare);
  store.Remove(file);
  Result projected = ProjectLocked(store);
  if (!projected.Succeeded()) {
    store.Write(file, *old_bytes);
    return projected;
  }
  const std::string base = bare.ToUtf8();
  for (const char* kept : {".lock", ".run", ".out"}) store.Remove(base + kept);
  return projected;
}

std::vector<CString> Scheduler::Enum() const {
  std::variant<StoreFolder, Result> store = OpenStore(store_folder_, false);
  if (std::holds_alternative<Result>(store)) return {};
  return EnumIn(std::get<StoreFolder>(store));
}

std::vector<CString> Scheduler::EnumIn(const StoreFolder& store) const {
  std::vector<CString> names;
  for (const std::string& file : store.Names()) {
    if (file.size() > 4 && file.ends_with(".job")) names.emplace_back(file.substr(0, file.size() - 4));
  }
  std::sort(names.begin(), names.end());
  return names;
}

Result Scheduler::Project() const {
  return Waited([this] {
    std::variant<StoreFolder, Result> store = OpenStore(store_folder_, true);
    if (Result* refused = std::get_if<Result>(&store)) return *refused;
    FdLock lock(std::get<StoreFolder>(store));
    return ProjectLocked(std::get<StoreFolder>(store));
  });
}

// Called with the crontab lock held. A script is kept only as this user's private file of the
// right bytes; any other is written anew. When the crontab is not changed, the scripts written
// here go again: the lines that stay name the old ones.
Result Scheduler::ProjectLocked(const StoreFolder& store) const {
  if (pelmaris::core::HasControlCharacter(store_folder_)) {
    return Failure(E_INVALID_NAME, u"The scheduler folder " + pelmaris::core::LogValue(store_folder_) +
                                       u" holds a line break or another control character; nothing can be scheduled from it.");
  }
  std::vector<CronItem> items;
  std::vector<std::string> scripts;
  std::vector<std::string> written;
  const auto failed = [&](const Result& failure) {
    for (const std::string& script : written) store.Remove(script);
    return failure;
  };
  for (const CString& name : EnumIn(store)) {
    WorkItem item;
    if (!ActivateIn(store, name, item).Succeeded()) continue;  // a damaged item loses its lines, the others keep theirs
    std::optional<std::vector<CString>> args = SplitParameters(item.parameters);
    if (!args || UnfitForCrontab(item, *args, item.environment_)) continue;
    ItemProjection projection = ProjectItem(store_folder_, name, item, *args, item.environment_, item.environment_kept_);
    if (OverlongLine(store_folder_, name, projection)) continue;
    if (!projection.script_name.empty()) {
      if (!store.Holds(projection.script_name, projection.script_text)) {
        store.Write(projection.script_name, projection.script_text);
        written.push_back(projection.script_name);
      }
      scripts.push_back(projection.script_name);
    }
    items.push_back(std::move(projection.cron));
  }
  CString error;
  std::optional<std::string> current = ReadCrontab(store_folder_, crontab_user_, error);
  if (!current) return failed(Failure(E_FAIL, error));
  const std::string store_text = store_folder_.ToUtf8();
  std::optional<std::string> merged = MergeCronBlock(*current, store_text, CronBlockText(store_text, items));
  if (!merged) return failed(Failure(E_BAD_FORMAT, kDamagedBlock));
  if (*merged != *current) {
    if (std::optional<CString> refused = WriteCrontab(store, crontab_user_, *merged)) return failed(Failure(E_FAIL, *refused));
  }
  RemoveScriptsExcept(store, scripts);
  return {};
}

HRESULT WorkItem::GetStatus() const {
  CString lock = store_folder_ + u"/" + name_ + u".lock";
  int fd = ::open(lock.ToUtf8().c_str(), O_RDONLY | O_CLOEXEC);
  bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (fd >= 0) ::close(fd);
  if (held) return SCHED_S_TASK_RUNNING;
  return (flags & TASK_FLAG_DISABLED) ? SCHED_S_TASK_DISABLED : SCHED_S_TASK_READY;
}

std::optional<std::time_t> WorkItem::GetMostRecentRunTime() const {
  const std::vector<long long> record = RunRecord(store_folder_ + u"/" + name_ + u".run");
  if (record.empty()) return std::nullopt;
  return static_cast<std::time_t>(record[0]);
}

std::optional<int> WorkItem::GetExitCode() const {
  const std::vector<long long> record = RunRecord(store_folder_ + u"/" + name_ + u".run");
  if (record.size() < 2) return std::nullopt;
  return static_cast<int>(record[1]);
}

CString WorkItem::GetLastRunOutput() const {
  // Read only where the run wrote it, never through a link.
  const int fd = ::open((store_folder_ + u"/" + name_ + u".out").ToUtf8().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  const off_t size = ::lseek(fd, 0, SEEK_END);
  std::string bytes(static_cast<std::size_t>(std::clamp<off_t>(size, 0, kMaxOutputBytes)), '\0');
  const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), std::max<off_t>(0, size - kMaxOutputBytes));
  ::close(fd);
  bytes.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  // It starts at a whole line: a character cut in two would read the whole text as another encoding.
  const std::size_t first_line_end = bytes.find('\n');
  if (size > kMaxOutputBytes && first_line_end != std::string::npos) bytes.erase(0, first_line_end + 1);
  return CString(bytes);
}

std::optional<std::time_t> WorkItem::GetNextRunTime(std::time_t now) const {
  if (flags & TASK_FLAG_DISABLED) return std::nullopt;
  std::optional<std::time_t> next;
  for (const TASK_TRIGGER& trigger : triggers) {
    std::optional<std::time_t> at = NextRunTime(trigger, now);
    if (at && (!next || *at < *next)) next = at;
  }
  return next;
}

Result WorkItem::Run() const {
  if (GetStatus() == SCHED_S_TASK_RUNNING) return {};
  std::optional<std::vector<CString>> args = SplitParameters(parameters);
  if (!args) return Failure(E_FAIL, u"The parameters of '" + name_ + u"' hold an odd number of double quotes.");
  const std::vector<CString> argv = RecordedRun(store_folder_ + u"/" + name_, application, *args);
  if (!pelmaris::core::StartDetached(argv, working_folder)) return Failure(E_FAIL, u"Could not start " + application + u".");
  return {};
}

Result WorkItem::Save() {
  return Waited([this] { return SaveHere(); });
}

Result WorkItem::SaveHere() {
  const std::optional<std::vector<CString>> args = SplitParameters(parameters);
  if (!args) return Failure(E_FAIL, u"The parameters of '" + name_ + u"' hold an odd number of double quotes.");
  // An item stored before the locale was kept takes the desktop's settings as the new one does.
  const Environment environment = environment_kept_ ? environment_ : DesktopEnvironment();
  if (std::optional<CString> unfit = UnfitForCrontab(*this, *args, environment)) return Failure(E_INVALID_NAME, *unfit);
  const ItemProjection projection = ProjectItem(store_folder_, name_, *this, *args, environment, true);
  if (std::optional<CString> overlong = OverlongLine(store_folder_, name_, projection)) return Failure(E_TOO_LONG, *overlong);
  std::variant<StoreFolder, Result> opened = OpenStore(store_folder_, true);
  if (Result* refused = std::get_if<Result>(&opened)) return *refused;
  const StoreFolder& store = std::get<StoreFolder>(opened);
  environment_ = environment;
  environment_kept_ = true;
  const std::string file = JobFileName(name_);
  FdLock lock(store);
  std::optional<std::string> old_bytes = store.Read(file);
  try {
    CMemFile memory;
    CArchive ar(&memory, CArchive::store);
    StoreItem(ar, *this, environment_);
    ar.Close();
    const std::vector<std::uint8_t> bytes = memory.Detach();
    store.Write(file, std::string(bytes.begin(), bytes.end()));
  } catch (const CException& e) {
    return Failure(E_FAIL, e.GetErrorMessage());
  }
  Result projected = Scheduler(store_folder_, crontab_user_).ProjectLocked(store);
  if (projected.Succeeded()) return projected;
  if (old_bytes) {
    store.Write(file, *old_bytes);
  } else {
    store.Remove(file);
  }
  return projected;
}

}  // namespace pelmaris::scheduler

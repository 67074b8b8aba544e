#include "platform/core/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <thread>

extern char** environ;

namespace pelmaris::core {
namespace {

// -1 as an exit-status byte: the code of a child whose status cannot be known.
constexpr int kUnknownExitCode = 255;
// A pipe holds this much without a reader, so the input is written before the child starts.
constexpr size_t kMaxStdinText = 64 * 1024;

int ExitCodeFromStatus(int status, bool& signaled) {
  signaled = WIFSIGNALED(status);
  if (signaled) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : kUnknownExitCode;
}

std::vector<std::string> BuildEnvironment(const std::vector<std::pair<CString, CString>>& additions) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  for (const auto& [name, value] : additions) {
    std::string prefix = name.ToUtf8() + "=";
    std::erase_if(entries, [&](const std::string& entry) { return entry.starts_with(prefix); });
    entries.push_back(prefix + value.ToUtf8());
  }
  return entries;
}

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Owns the spawn attribute objects for one start.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
    if (stdin_read_ >= 0) ::close(stdin_read_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t* Actions() { return &actions_; }
  posix_spawnattr_t* Attributes() { return &attributes_; }

  // Returns an errno value, 0 on success.
  int FeedStdin(const std::string& text) {
    if (text.size() > kMaxStdinText) return E2BIG;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    stdin_read_ = fds[0];
    // A user over the kernel's pipe quota gets smaller pipes: never block here, fail instead.
    ::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(kMaxStdinText));
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    size_t done = 0;
    int error = 0;
    while (done < text.size()) {
      ssize_t written = ::write(fds[1], text.data() + done, text.size() - done);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        error = errno == EAGAIN ? E2BIG : errno;
        break;
      }
      done += static_cast<size_t>(written);
    }
    ::close(fds[1]);
    if (error != 0) return error;
    return posix_spawn_file_actions_adddup2(&actions_, stdin_read_, 0);
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  int stdin_read_ = -1;
};

int AddOutput(posix_spawn_file_actions_t* actions, int fd, const CString& path, bool append) {
  // No O_CLOEXEC: the opened file may land directly on fd 1 or 2 and must survive exec.
  int flags = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
  return posix_spawn_file_actions_addopen(actions, fd, path.ToUtf8().c_str(), flags, 0600);
}

// Starts the child; returns its pid, or -1 with `error` set.
pid_t Spawn(const ProcessOptions& options, bool new_session, CString& error) {
  if (options.argv.empty() || options.argv[0].IsEmpty()) {
    error = u"No program to start.";
    return -1;
  }
  // A child that shares our standard output prints after what we have written so far.
  std::fflush(stdout);
  SpawnSetup setup;
  posix_spawn_file_actions_t* actions = setup.Actions();
  int rc = 0;
  if (options.stdin_text) rc = setup.FeedStdin(*options.stdin_text);
  // Output files open before the folder changes, so relative names mean the caller's folder.
  if (rc == 0 && !options.stdout_file.IsEmpty()) rc = AddOutput(actions, 1, options.stdout_file, options.stdout_append);
  if (rc == 0 && options.stderr_to_stdout) {
    rc = posix_spawn_file_actions_adddup2(actions, 1, 2);
  } else if (rc == 0 && !options.stderr_file.IsEmpty()) {
    rc = AddOutput(actions, 2, options.stderr_file, options.stderr_append);
  }
  if (rc == 0 && !options.working_folder.IsEmpty()) {
    rc = posix_spawn_file_actions_addchdir_np(actions, options.working_folder.ToUtf8().c_str());
  }
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(actions, 3);

  posix_spawnattr_t* attributes = setup.Attributes();
  sigset_t no_signals;
  sigset_t all_signals;
  sigemptyset(&no_signals);
  sigfillset(&all_signals);
  // The child starts with default signal handling, whatever the caller set up for itself.
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | (new_session ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP);
  if (rc == 0) rc = posix_spawnattr_setflags(attributes, flags);
  if (rc == 0) rc = posix_spawnattr_setsigmask(attributes, &no_signals);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(attributes, &all_signals);
  if (rc == 0 && !new_session) rc = posix_spawnattr_setpgroup(attributes, 0);

  std::vector<std::string> arguments;
  for (const CString& argument : options.argv) arguments.push_back(argument.ToUtf8());
  std::vector<std::string> environment = BuildEnvironment(options.environment);
  std::vector<char*> argv = PointersTo(arguments);
  std::vector<char*> envp = PointersTo(environment);
  pid_t pid = -1;
  if (rc == 0) {
    bool has_folder = arguments[0].find('/') != std::string::npos;
    rc = has_folder ? posix_spawn(&pid, argv[0], actions, attributes, argv.data(), envp.data())
                    : posix_spawnp(&pid, argv[0], actions, attributes, argv.data(), envp.data());
  }
  if (rc != 0) {
    error = CString("Cannot start " + arguments[0] + ": " + std::strerror(rc));
    return -1;
  }
  return pid;
}

void ReapInBackground(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// State letter and parent from /proc/<pid>/stat; false when the process is gone.
bool ReadStat(pid_t pid, char& state, pid_t& parent, std::string& comm) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  // The name is in parentheses and may itself hold blanks and parentheses.
  size_t open = line.find('(');
  size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 4 > line.size()) return false;
  comm = line.substr(open + 1, close - open - 1);
  state = line[close + 2];
  parent = static_cast<pid_t>(std::atol(line.c_str() + close + 4));
  return true;
}

CString ProgramName(pid_t pid, const std::string& comm) {
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::string target(4096, '\0');
  ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  // The exe link is unreadable for other users' processes; the kernel's short name remains.
  if (length <= 0) return CString(comm);
  target.resize(static_cast<size_t>(length));
  constexpr std::string_view kDeleted = " (deleted)";
  if (target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
  return CString(target.substr(target.rfind('/') + 1));
}

}  // namespace

Process::~Process() {
  if (pid_ > 0 && !exit_code_) ReapInBackground(pid_);
}

Process::Process(Process&& other) noexcept
    : pid_(other.pid_), exit_code_(other.exit_code_), signaled_(other.signaled_), error_(std::move(other.error_)) {
  other.Forget();
}

Process& Process::operator=(Process&& other) noexcept {
  if (this == &other) return *this;
  if (pid_ > 0 && !exit_code_) ReapInBackground(pid_);
  pid_ = other.pid_;
  exit_code_ = other.exit_code_;
  signaled_ = other.signaled_;
  error_ = std::move(other.error_);
  other.Forget();
  return *this;
}

void Process::Forget() {
  pid_ = -1;
  exit_code_.reset();
  signaled_ = false;
}

bool Process::Start(const ProcessOptions& options) {
  if (pid_ > 0 && !exit_code_) ReapInBackground(pid_);
  Forget();
  error_.Empty();
  pid_ = Spawn(options, false, error_);
  return pid_ > 0;
}

bool Process::Reap(bool block) {
  if (exit_code_) return true;
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return false;
  if (result < 0) {
    // Someone else collected the status: the child has ended, its code is lost.
    exit_code_ = kUnknownExitCode;
    return true;
  }
  exit_code_ = ExitCodeFromStatus(status, signaled_);
  return true;
}

bool Process::IsRunning() { return pid_ > 0 && !Reap(false); }

bool Process::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return true;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Woken the moment the child ends; where the kernel has no process descriptors, by polling.
  if (const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)); descriptor >= 0) {
    pollfd ended{descriptor, POLLIN, 0};
    bool polled = true;
    for (auto now = std::chrono::steady_clock::now(); polled && !Reap(false) && now < deadline;
         now = std::chrono::steady_clock::now()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
      polled = ::poll(&ended, 1, static_cast<int>(std::min<std::int64_t>(left.count(), std::numeric_limits<int>::max()))) >= 0 ||
               errno == EINTR;
    }
    ::close(descriptor);
    if (polled) return Reap(false);
  }
  auto pause = std::chrono::milliseconds(1);
  while (!Reap(false)) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  return true;
}

int Process::Wait() {
  if (pid_ <= 0) return kUnknownExitCode;
  Reap(true);
  return *exit_code_;
}

bool Process::Terminate() {
  if (!IsRunning()) return false;
  // The child leads its own group, so this also ends what it started.
  if (::kill(-pid_, SIGKILL) != 0) ::kill(pid_, SIGKILL);
  Reap(true);
  return true;
}

bool StartShellCommand(Process& process, const CString& command_line, ProcessOptions options) {
  options.argv = {u"/bin/sh", u"-c", command_line};
  return process.Start(options);
}

bool StartDetached(const std::vector<CString>& argv, const CString& working_folder) {
  ProcessOptions options;
  options.argv = argv;
  options.working_folder = working_folder;
  CString error;
  pid_t pid = Spawn(options, true, error);
  if (pid < 0) return false;
  ReapInBackground(pid);
  return true;
}

bool OpenWithDesktop(const CString& target) { return StartDetached({u"xdg-open", target}); }

bool OpenWithDesktopAndWait(const CString& target, std::chrono::milliseconds verdict) {
  ProcessOptions options;
  options.argv = {u"xdg-open", target};
  Process opener;
  if (!opener.Start(options)) return false;
  if (!opener.Wait(verdict)) return true;  // left running: it is reaped when it ends
  return opener.GetExitCode() == 0;
}

std::vector<ProcessInfo> ListProcesses() {
  std::vector<ProcessInfo> processes;
  DIR* folder = ::opendir("/proc");
  if (!folder) return processes;
  while (dirent* entry = ::readdir(folder)) {
    if (!std::all_of(entry->d_name, entry->d_name + std::strlen(entry->d_name), ::isdigit)) continue;
    pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    char state = 0;
    pid_t parent = 0;
    std::string comm;
    if (pid <= 0 || !ReadStat(pid, state, parent, comm)) continue;  // ended meanwhile
    if (state == 'Z' || state == 'X') continue;                      // ended, not yet reaped
    processes.push_back({pid, parent, ProgramName(pid, comm)});
  }
  ::closedir(folder);
  std::sort(processes.begin(), processes.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
  return processes;
}

std::vector<ProcessInfo> FindChildProcesses(pid_t parent, const CString& name) {
  std::vector<ProcessInfo> children;
  for (ProcessInfo& process : ListProcesses()) {
    if (process.parent_pid == parent && process.name.CompareNoCase(name) == 0) children.push_back(std::move(process));
  }
  return children;
}

bool KillProcessAndWait(pid_t pid) {
  if (pid <= 0 || ::kill(pid, SIGKILL) != 0) return false;
  // Not necessarily our child, so no waitpid: it has ended once it is gone or a zombie.
  while (true) {
    char state = 0;
    pid_t parent = 0;
    std::string comm;
    if (!ReadStat(pid, state, parent, comm) || state == 'Z' || state == 'X') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace pelmaris::core

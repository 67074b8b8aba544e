#include "platform/core/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <linux/close_range.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/ascii.h"
#include "platform/core/proc_stat.h"
#include "platform/core/ui_services.h"
#include "platform/core/wnd_ref.h"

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

// A file descriptor closed when it goes.
class OwnedFd {
 public:
  OwnedFd() = default;
  ~OwnedFd() { Close(); }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// The read end of a pipe already holding the text, or an errno value.
int PipeHolding(const std::string& text, OwnedFd& read_end) {
  if (text.size() > kMaxStdinText) return E2BIG;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  read_end.Reset(fds[0]);
  OwnedFd write_end;
  write_end.Reset(fds[1]);
  // A user over the kernel's pipe quota gets smaller pipes: never block here, fail instead.
  ::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(kMaxStdinText));
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t written = ::write(fds[1], text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return errno == EAGAIN ? E2BIG : errno;
    done += static_cast<size_t>(written);
  }
  return 0;
}

// The program file for a bare name, found in the caller's PATH as execvp would find it; the
// name itself when it holds a folder or is found nowhere (exec then reports it missing).
std::string ResolveProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/bin:/usr/bin";
  size_t pos = 0;
  while (pos <= folders.size()) {
    size_t colon = folders.find(':', pos);
    if (colon == std::string::npos) colon = folders.size();
    std::string folder = folders.substr(pos, colon - pos);
    std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
    struct stat info{};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    pos = colon + 1;
  }
  return name;
}

// All a child needs, made before the fork: in a process with other threads the child may only
// make system calls until it runs its program.
struct ChildPlan {
  std::string program;
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::string stdout_file;
  int stdout_flags = 0;
  std::string stderr_file;
  int stderr_flags = 0;
  bool stderr_to_stdout = false;
  std::string working_folder;
  int stdin_fd = -1;
  bool new_session = false;
  // A guard process stands between the caller and the program (see RunGuard).
  bool guarded = false;
  pid_t parent = 0;
};

int OutputFlags(bool append) {
  // No O_CLOEXEC: the opened file lands on fd 1 or 2 and must survive exec.
  return O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
}

// In the child: false with errno set when a step failed.
bool Redirect(const std::string& path, int flags, int target) {
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) return false;
  if (fd == target) return true;
  const bool moved = ::dup2(fd, target) >= 0;
  ::close(fd);
  return moved;
}

// Default handling for every signal, whatever the caller set up for itself; the mask stays.
void ResetSignalHandlers() {
  struct sigaction default_action{};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) ::sigaction(signal_number, &default_action, nullptr);
}

// Ends the process as the status says its child ended, so the caller reads the program's own
// outcome through the guard.
[[noreturn]] void EndLike(int status) {
  if (!WIFSIGNALED(status)) ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : kUnknownExitCode);
  const int signal_number = WTERMSIG(status);
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);  // the program's crash is not the guard's
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  ::kill(::getpid(), signal_number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + signal_number);  // a signal that does not end a process
}

// `parent`: the process the child must end with. `own_group`: the child leads a group of its
// own (else it stays in its guard's).
bool PrepareChild(const ChildPlan& plan, pid_t parent, bool own_group) {
  if (plan.new_session) {
    if (::setsid() < 0) return false;
  } else {
    // Its own group, so Terminate ends what it starts; and it ends with its parent, however
    // the parent ends (a parent killed before this line is caught by the check after it).
    if ((own_group && ::setpgid(0, 0) != 0) || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
    if (::getppid() != parent) ::_exit(kUnknownExitCode);
  }
  if (plan.stdin_fd >= 0 && ::dup2(plan.stdin_fd, 0) < 0) return false;
  // Output files open before the folder changes, so relative names mean the caller's folder.
  if (!plan.stdout_file.empty() && !Redirect(plan.stdout_file, plan.stdout_flags, 1)) return false;
  if (plan.stderr_to_stdout) {
    if (::dup2(1, 2) < 0) return false;
  } else if (!plan.stderr_file.empty() && !Redirect(plan.stderr_file, plan.stderr_flags, 2)) {
    return false;
  }
  if (!plan.working_folder.empty() && ::chdir(plan.working_folder.c_str()) != 0) return false;
  // Only the three standard descriptors reach the program (the error pipe closes at exec).
  if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0) return false;
  ResetSignalHandlers();
  sigset_t no_signals;
  sigemptyset(&no_signals);
  return ::sigprocmask(SIG_SETMASK, &no_signals, nullptr) == 0;
}

[[noreturn]] void FailStart(int error_pipe) {
  const int error = errno;
  ssize_t ignored = ::write(error_pipe, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

[[noreturn]] void RunProgram(const ChildPlan& plan, pid_t parent, bool own_group, int error_pipe) {
  if (PrepareChild(plan, parent, own_group)) ::execve(plan.program.c_str(), plan.argv.data(), plan.envp.data());
  FailStart(error_pipe);
}

// A child started without a copy of the caller: it runs on a stack of its own in the caller's
// memory while the caller waits, until it runs its program or ends (vfork's way, as posix_spawn
// does it, which cannot set the parent-death signal). So neither a fork of a large program nor a
// pipe is needed to learn why a start failed: the child leaves its errno value here.
struct SharedStart {
  const ChildPlan* plan = nullptr;
  int error = 0;
};

constexpr std::size_t kChildStackBytes = 256 * 1024;

int StartInSharedMemory(void* argument) {
  auto* start = static_cast<SharedStart*>(argument);
  const ChildPlan& plan = *start->plan;
  if (PrepareChild(plan, plan.parent, true)) ::execve(plan.program.c_str(), plan.argv.data(), plan.envp.data());
  start->error = errno;
  ::_exit(127);
}

// The child's pid, or -1 with errno set (the child's own errno when it could not run its program).
pid_t StartSharingMemory(const ChildPlan& plan) {
  void* stack = ::mmap(nullptr, kChildStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return -1;
  SharedStart start{&plan, 0};
  char* const stack_top = static_cast<char*>(stack) + kChildStackBytes;
  pid_t pid = ::clone(StartInSharedMemory, stack_top, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
  const int clone_error = errno;
  ::munmap(stack, kChildStackBytes);
  if (pid > 0 && start.error != 0) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    errno = start.error;
    return -1;
  }
  if (pid < 0) errno = clone_error;
  return pid;
}

// A program that starts programs of its own (the user's shell line) cannot be relied on to
// pass our end on to them: the parent-death signal reaches only the direct child. So a guard
// leads the group and runs the program in it; when the caller ends, however it ends (SIGKILL
// included), the guard is told and ends the whole group. Otherwise it waits for the program
// and ends as it ended. Runs between fork and exec of a possibly threaded caller: system calls
// only. Every signal is blocked here (see Spawn), so they are taken by sigwaitinfo.
[[noreturn]] void RunGuard(const ChildPlan& plan, int error_pipe) {
  ResetSignalHandlers();
  if (::setpgid(0, 0) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) FailStart(error_pipe);
  if (::getppid() != plan.parent) ::_exit(kUnknownExitCode);
  const pid_t guard = ::getpid();
  const pid_t program = ::_Fork();
  if (program == 0) RunProgram(plan, guard, false, error_pipe);
  if (program < 0) FailStart(error_pipe);
  // Holding none of the caller's descriptors: the caller reads the error pipe to its end.
  ::syscall(SYS_close_range, 0u, ~0u, 0u);
  sigset_t awaited;
  sigemptyset(&awaited);
  for (const int signal_number : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&awaited, signal_number);
  while (true) {
    const int signal_number = ::sigwaitinfo(&awaited, nullptr);
    if (signal_number < 0) continue;  // EINTR
    if (signal_number != SIGCHLD) {
      ::kill(0, SIGKILL);  // the group, this guard included
      ::_exit(kUnknownExitCode);
    }
    int status = 0;
    if (::waitpid(program, &status, WNOHANG) == program) EndLike(status);
  }
}

// The errno value the child sent before it could run its program, or 0 once it runs it.
int ChildStartError(int error_pipe) {
  int error = 0;
  ssize_t got;
  do {
    got = ::read(error_pipe, &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// The guard lives on beside the caller, so it is a copy of it (fork); it tells through a pipe why
// the program could not start. The guard's pid, or -1 with errno set.
pid_t StartGuard(const ChildPlan& plan) {
  int error_fds[2] = {-1, -1};
  if (::pipe2(error_fds, O_CLOEXEC) != 0) return -1;
  OwnedFd error_read;
  OwnedFd error_write;
  error_read.Reset(error_fds[0]);
  error_write.Reset(error_fds[1]);
  const pid_t pid = ::fork();
  if (pid == 0) RunGuard(plan, error_fds[1]);
  if (pid < 0) return -1;
  error_write.Close();
  const int error = ChildStartError(error_read.Get());
  if (error == 0) return pid;
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  errno = error;
  return -1;
}

// Starts the child; returns its pid, or -1 with `error` set. A child outside a new session ends
// with the thread that started it (and so with the program).
pid_t Spawn(const ProcessOptions& options, bool new_session, CString& error) {
  if (options.argv.empty() || options.argv[0].IsEmpty()) {
    error = u"No program to start.";
    return -1;
  }
  // A child that shares our standard output prints after what we have written so far.
  std::fflush(stdout);
  std::vector<std::string> arguments;
  for (const CString& argument : options.argv) arguments.push_back(argument.ToUtf8());
  // A program sees each argument only up to its first NUL: it would run something else.
  const auto holds_nul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
  if (std::any_of(arguments.begin(), arguments.end(), holds_nul)) {
    const std::string program = arguments[0].substr(0, arguments[0].find('\0'));
    error = CString("Cannot start " + program + ": an argument holds a NUL character.");
    return -1;
  }
  std::vector<std::string> environment = BuildEnvironment(options.environment);
  ChildPlan plan;
  plan.program = ResolveProgram(arguments[0]);
  plan.argv = PointersTo(arguments);
  plan.envp = PointersTo(environment);
  plan.stdout_file = options.stdout_file.ToUtf8();
  plan.stdout_flags = OutputFlags(options.stdout_append);
  plan.stderr_file = options.stderr_file.ToUtf8();
  plan.stderr_flags = OutputFlags(options.stderr_append);
  plan.stderr_to_stdout = options.stderr_to_stdout;
  plan.working_folder = options.working_folder.ToUtf8();
  plan.new_session = new_session;
  plan.guarded = options.end_descendants_with_caller;
  plan.parent = ::getpid();
  OwnedFd input;
  int rc = options.stdin_text ? PipeHolding(*options.stdin_text, input) : 0;
  plan.stdin_fd = input.Get();
  pid_t pid = -1;
  if (rc == 0) {
    // No handler of ours may run in the child before it has reset them all: in shared memory
    // it would change the caller's state.
    sigset_t all_signals;
    sigset_t caller_signals;
    sigfillset(&all_signals);
    ::pthread_sigmask(SIG_SETMASK, &all_signals, &caller_signals);
    pid = plan.guarded ? StartGuard(plan) : StartSharingMemory(plan);
    if (pid < 0) rc = errno;
    ::pthread_sigmask(SIG_SETMASK, &caller_signals, nullptr);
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
  pid_ = Spawn(options, options.outlive_caller, error_);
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

namespace {

// How the shell runs a command line.
enum class ShellLine {
  kInShell,     // a builtin of the shell (or nothing): it starts no program
  kOneProgram,  // one program with words the shell passes on as they are: the shell can become it
  kAny,         // anything else (lists, pipes, expansions, subshells, ...)
};

// Reserved words, and builtins that run other commands.
constexpr std::string_view kShellsOwnWords[] = {
    "command", "eval", ".", "source", "builtin", "exec", "time", "coproc", "if", "then", "else", "elif",
    "fi", "do", "done", "case", "esac", "while", "until", "for", "in", "function", "select"};
// Builtins (of dash and bash) that start nothing.
constexpr std::string_view kBuiltins[] = {
    ":", "alias", "bg", "bind", "break", "caller", "cd", "chdir", "compgen", "complete", "compopt", "continue",
    "declare", "dirs", "disown", "echo", "enable", "exit", "export", "false", "fc", "fg", "getopts", "hash",
    "help", "history", "jobs", "kill", "let", "local", "logout", "mapfile", "popd", "printf", "pushd", "pwd",
    "read", "readarray", "readonly", "return", "set", "shift", "shopt", "suspend", "test", "times", "trap",
    "true", "type", "typeset", "ulimit", "umask", "unalias", "unset", "wait"};

bool IsOneOf(std::string_view word, const auto& words) { return std::find(std::begin(words), std::end(words), word) != std::end(words); }

ShellLine KindOf(const std::string& line) {
  // Characters that mean nothing to the shell: no quoting, expansion, redirection or list.
  constexpr std::string_view kPlain = " \t-_./,:@%+=";
  const auto plain = [&](unsigned char ch) { return ch >= 0x80 || IsAsciiLetter(ch) || IsAsciiDigit(ch) || kPlain.find(static_cast<char>(ch)) != std::string_view::npos; };
  if (!std::all_of(line.begin(), line.end(), plain)) return ShellLine::kAny;
  const std::size_t begin = std::min(line.find_first_not_of(" \t"), line.size());
  const std::string_view first = std::string_view(line).substr(begin, line.find_first_of(" \t", begin) - begin);
  if (first.empty()) return ShellLine::kInShell;
  if (first.find('=') != std::string_view::npos || IsOneOf(first, kShellsOwnWords)) return ShellLine::kAny;
  return IsOneOf(first, kBuiltins) ? ShellLine::kInShell : ShellLine::kOneProgram;
}

}  // namespace

bool StartShellCommand(Process& process, const CString& command_line, ProcessOptions options) {
  const ShellLine kind = KindOf(command_line.ToUtf8());
  // A line may start programs of its own, which the parent-death signal would not reach: a guard
  // ends them with the caller. The one program a plain line names needs none: the shell becomes
  // it, so it is the child itself.
  options.argv = {u"/bin/sh", u"-c", kind == ShellLine::kOneProgram ? u"exec " + command_line : command_line};
  options.end_descendants_with_caller = kind == ShellLine::kAny;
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

void OpenWithDesktopReportingFailure(const CString& target, std::function<void()> on_failure) {
  ProcessOptions options;
  options.argv = {u"xdg-open", target};
  options.outlive_caller = true;
  Process opener;
  if (!opener.Start(options)) {
    MessageLoop::Current().Post(std::move(on_failure));
    return;
  }
  // A generic desktop's opener runs the program it chose until that program ends or hands the
  // file to a running one; the window must not wait for it.
  try {
    std::thread([opener = std::move(opener), on_failure = std::move(on_failure)]() mutable {
      if (opener.Wait(kOpenerVerdict) && opener.GetExitCode() != 0) MessageLoop::Current().Post(std::move(on_failure));
    }).detach();  // an opener still running is reaped when it ends
  } catch (const std::system_error&) {
    // No thread to watch it: it runs unwatched, as a plain open does.
  }
}

void OpenWithDesktopOrSay(const CString& target) {
  OpenWithDesktopReportingFailure(target, [target] {
    AfxMessageBox(u"No program could open this:\r\n" + target, MB_OK | MB_ICONWARNING);
  });
}

std::vector<ProcessInfo> ListProcesses() {
  std::vector<ProcessInfo> processes;
  DIR* folder = ::opendir("/proc");
  if (!folder) return processes;
  while (dirent* entry = ::readdir(folder)) {
    if (!std::all_of(entry->d_name, entry->d_name + std::strlen(entry->d_name), ::isdigit)) continue;
    pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    const std::optional<ProcStat> stat = pid > 0 ? ReadProcStat(pid) : std::nullopt;
    if (!stat || stat->HasEnded()) continue;  // ended meanwhile, or not yet reaped
    processes.push_back({pid, stat->parent, ProgramName(pid, stat->comm)});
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
    const std::optional<ProcStat> stat = ReadProcStat(pid);
    if (!stat || stat->HasEnded()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace pelmaris::core

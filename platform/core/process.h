#pragma once
// Child processes started by argv (never through a shell), with their output redirected to
// files. Each child leads its own process group, so Terminate also ends what it started, and
// each ends with its parent: a killed program leaves no child working on. (The kernel ties this
// to the thread that started the child: a thread that starts a child must outlive it.) Only
// StartDetached and children started to outlive the caller live on by themselves.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/cstring.h"

namespace pelmaris::core {

struct ProcessOptions {
  // argv[0] is the program: a path, or a bare name looked up in PATH (system programs only;
  // our own programs are found through the program folder).
  std::vector<CString> argv;
  CString working_folder;      // empty: the caller's
  // Added to (or replacing in) the caller's environment.
  std::vector<std::pair<CString, CString>> environment;
  CString stdout_file;         // empty: inherited
  bool stdout_append = false;  // else the file is truncated
  bool stderr_to_stdout = false;
  CString stderr_file;         // empty and not merged: inherited
  bool stderr_append = false;
  // Fed to the child's standard input, which then ends (at most 64 KiB; for secrets that must
  // not appear on a command line). Without it the child inherits the caller's input.
  std::optional<std::string> stdin_text;
  // The program's own children end with the caller too, however it ends: a guard process leads
  // their group (a shell line starts programs the parent-death signal would not reach).
  bool end_descendants_with_caller = false;
  // The child leads a session of its own and lives on when the caller ends (a program the user
  // goes on using), as StartDetached's do; it can still be waited for.
  bool outlive_caller = false;
};

class Process {
 public:
  Process() = default;
  // A child still running is left running; it is reaped in the background when it ends.
  ~Process();
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // False when the child could not be started (missing program, unopenable output file,
  // bad working folder); GetError() then says why.
  bool Start(const ProcessOptions& options);
  const CString& GetError() const { return error_; }

  bool IsStarted() const { return pid_ > 0; }
  pid_t GetId() const { return pid_; }
  bool IsRunning();
  // True when the child ended within the time.
  bool Wait(std::chrono::milliseconds timeout);
  // Waits without limit; the exit code.
  int Wait();
  // The exit code once ended: the child's own status, or 128 + the signal number when a
  // signal ended it (never 0, so a killed child is not mistaken for success).
  std::optional<int> GetExitCode() const { return exit_code_; }
  bool WasSignaled() const { return signaled_; }
  // Kills the child's process group; false when it had already ended.
  bool Terminate();

 private:
  bool Reap(bool block);
  void Forget();

  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  bool signaled_ = false;
  CString error_;
};

// The task program's "Execute a command": runs a user's command line through /bin/sh -c.
// This is the only place a shell interprets text; nothing else may use it. A line that names one
// program with plain words (no quoting, expansion, redirection or list) runs as that program
// alone, the shell having become it; what any other line starts ends with the caller too.
bool StartShellCommand(Process& process, const CString& command_line, ProcessOptions options = {});

// Starts a program that outlives the caller's interest in it (its own session, output
// inherited, reaped in the background). False when it could not be started.
bool StartDetached(const std::vector<CString>& argv, const CString& working_folder = {});
// Opens a file, folder or URL with the desktop's default program (xdg-open), without waiting:
// false only when the opener could not be started.
bool OpenWithDesktop(const CString& target);
// The same, watched off the caller's thread: when the opener cannot start, or ends with a
// failure within kOpenerVerdict (it found no program, or the program it started refused),
// on_failure runs on the UI thread (MessageLoop). An opener still running then has started the
// program and counts as success.
void OpenWithDesktopReportingFailure(const CString& target, std::function<void()> on_failure);
inline constexpr std::chrono::seconds kOpenerVerdict{5};
// OpenWithDesktopReportingFailure with the one message for a file, folder or page that no
// program could open: it names the target, so the user can reach it another way.
void OpenWithDesktopOrSay(const CString& target);

struct ProcessInfo {
  pid_t pid = 0;
  pid_t parent_pid = 0;
  CString name;  // program file name without folder
};

// The running processes (a snapshot read from /proc; ended ones awaiting their parent are left
// out).
std::vector<ProcessInfo> ListProcesses();
// The children of `parent` whose program name equals `name` ignoring case, in pid order.
std::vector<ProcessInfo> FindChildProcesses(pid_t parent, const CString& name);
// Kills a process that need not be our child and waits until it has ended. False when it
// could not be signalled (gone already, or not ours).
bool KillProcessAndWait(pid_t pid);

}  // namespace pelmaris::core

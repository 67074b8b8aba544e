#pragma once
// WScript.Shell: running programs, the emulated registry, environment variables.
#include "platform/core/dispatch.h"
#include "platform/core/process.h"

namespace pelmaris::script {

class ShellObject : public core::DispatchObject<ShellObject> {
 public:
  static const core::MemberTable<ShellObject>& Members();
  CString TypeName() const override { return u"IWshShell3"; }
};

// Splits a command line the way programs parse theirs: blanks separate arguments, double
// quotes group, two quotes inside quotes stand for one.
std::vector<CString> SplitCommandLine(const CString& command_line);

// A command line's program and arguments as Run and Exec take them: variables expanded, then
// split as above. Throws "Invalid procedure call" for a blank line.
std::vector<CString> CommandLineArguments(const CString& command_line);
// Starts a command line (as above) that the script waits for; the program ends with the script
// host. Throws the shell's "file not found" error when the program cannot be started.
void StartCommandLine(core::Process& process, const CString& command_line, core::ProcessOptions options = {});

// %NAME% replaced by the variable's value; unknown names stay as written.
CString ExpandEnvironment(const CString& text);

}  // namespace pelmaris::script

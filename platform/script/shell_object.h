#pragma once
// WScript.Shell: running programs, the emulated registry, environment variables.
#include "platform/core/dispatch.h"

namespace pelmaris::script {

class ShellObject : public core::DispatchObject<ShellObject> {
 public:
  static const core::MemberTable<ShellObject>& Members();
  CString TypeName() const override { return u"IWshShell3"; }
};

// Splits a command line the way programs parse theirs: blanks separate arguments, double
// quotes group, two quotes inside quotes stand for one.
std::vector<CString> SplitCommandLine(const CString& command_line);

// %NAME% replaced by the variable's value; unknown names stay as written.
CString ExpandEnvironment(const CString& text);

}  // namespace pelmaris::script

#pragma once
// The script host's report about a script, "path(line, column) text", as the programs that run
// it read it back from the host's error output.
#include <optional>

#include "platform/core/cstring.h"

namespace pelmaris::core {

struct ScriptHostMessage {
  CString whole_line;  // the message line, trimmed
  bool has_position = false;
  int line = 0;
  int column = 0;
  CString text;  // after the position, trimmed
};

// The first line of the host's error output when it is about script_path (the path starts
// the line, compared without case); nothing for other output.
std::optional<ScriptHostMessage> ParseScriptHostMessage(const CString& error_output, const CString& script_path);

}  // namespace pelmaris::core

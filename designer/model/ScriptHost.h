#pragma once
#include <optional>

#include "platform/core/cstring.h"
#include "platform/core/program_folder.h"

using pelmaris::core::GetScriptHostPath;
using pelmaris::core::SetScriptHostPath;

// A message of the host about a script: "path(line, column) text".
struct CScriptHostMessage {
  CString whole_line;  // the message line, trimmed
  bool has_position = false;
  int line = 0;
  int column = 0;
  CString text;  // after the position, trimmed
};

// The first line of the host's error output when it is about script_path (the path starts
// the line, compared without case); nothing for other output.
std::optional<CScriptHostMessage> ParseScriptHostMessage(const CString& error_output, const CString& script_path);

// A UTF-16 text file as the host writes it with //U (byte-order mark optional); empty when it
// cannot be read.
CString ReadUtf16File(const CString& path);

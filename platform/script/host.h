#pragma once
// The in-process face of the script host: compile-check a text, or run a script with given
// objects, with the same messages and exit codes as the cscript program.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/variant.h"

namespace pelmaris::script {

// Where a running script's output goes and its input comes from.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  virtual void WriteOut(const CString& text) = 0;  // text as given; line ends included by the caller
  virtual void WriteErr(const CString& text) = 0;
  // Hands on what WriteOut has kept back (a host may write its output in blocks).
  virtual void Flush() {}
  // One line of standard input without its end; empty when input has ended.
  virtual std::optional<CString> ReadLine() { return std::nullopt; }
};

// Collects output in memory (tests, in-process callers).
class StringHost : public ScriptHost {
 public:
  void WriteOut(const CString& text) override { out += text; }
  void WriteErr(const CString& text) override { err += text; }
  CString out;
  CString err;
};

struct SyntaxError {
  int line = 0;
  int column = 0;
  CString text;  // e.g. "Expected ')'"
};

// Parses and resolves the whole text without running it.
std::optional<SyntaxError> CheckSyntax(std::u16string_view text);

// "<path>(<line>, <column>) VBScript compilation error: <text>"; kind is "compilation" or
// "runtime".
CString FormatScriptMessage(const CString& path, int line, int column, const char16_t* kind, const CString& text);

// Exit codes of a script run.
inline constexpr int kExitCompileError = 64;
inline constexpr int kExitRuntimeError = 65;
inline constexpr int kExitUnreadable = 66;

struct RunOptions {
  CString script_path;               // as given: used in messages and WScript.ScriptName
  std::vector<CString> arguments;    // WScript.Arguments
  std::vector<std::pair<CString, core::Variant>> named_objects;  // extra global objects
  bool interactive = true;           // WScript.Interactive (false with //B)
  CString host_program;              // WScript.FullName ("cscript" path)
};

struct RunResult {
  int exit_code = 0;
  CString message;  // the error line written to the host's error output, if any
};

// Compiles and runs the text; errors are written to host.WriteErr as one line with CR LF.
// Runs on a thread of its own with a large stack, so deep script recursion ends in
// "Out of stack space" rather than a crash.
RunResult RunScript(std::u16string_view text, ScriptHost& host, const RunOptions& options);

}  // namespace pelmaris::script

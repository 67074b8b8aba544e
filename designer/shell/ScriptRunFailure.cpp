/*
 * Judges a script run by its error output first and by how the process ended second, so a written
 * message counts as a failure even with exit code 0.
 */
#include "designer/shell/ScriptRunFailure.h"

#include "designer/model/ScriptHost.h"

std::optional<CString> ScriptRunFailure(const pelmaris::core::Process& process, const CString& script_path,
                                        const CString& error_path) {
  CString errors = ReadUtf16File(error_path);
  errors.Replace(u"\xFEFF", u"");
  errors.Trim();
  if (const auto message = ParseScriptHostMessage(errors, script_path)) return message->whole_line;
  if (!errors.IsEmpty()) return errors;
  if (process.WasSignaled() || process.GetExitCode().value_or(0) != 0) return CString();
  return std::nullopt;
}

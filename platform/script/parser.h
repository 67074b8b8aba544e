#pragma once
// Parses a whole script into a Program and resolves every name, so that nothing runs when
// any part of the file is wrong.
#include <memory>
#include <string>
#include <vector>

#include "platform/script/ast.h"

namespace pelmaris::script {

// named_items are the host's global objects (WScript, Err ...): they take the first global
// slots in the given order. Throws CompileError.
std::unique_ptr<Program> CompileScript(std::u16string_view text, const std::vector<std::u16string>& named_items);

// Compiles one expression while the program runs (Eval), in the scope of a running procedure
// (nullptr: global code). It sees that scope's names but creates none: unknown names are
// Empty. Throws CompileError.
ExprPtr CompileRuntimeExpression(std::u16string_view text, Program& program, const Procedure* procedure);

// The text Execute or ExecuteGlobal runs, compiled while the program runs: its procedures and
// classes join the program; its statements run in scope, a copy of the running procedure
// whose new locals follow the procedure's own slots (null for global code). Throws
// CompileError.
struct RuntimeCode {
  Block block;
  std::unique_ptr<Procedure> scope;
};
RuntimeCode CompileRuntimeCode(std::u16string_view text, Program& program, const Procedure* procedure);

}  // namespace pelmaris::script

#pragma once
// Shared helpers of the built-in function files.
#include <vector>

#include "platform/script/engine.h"
#include "platform/script/nodes.h"
#include "platform/script/script_error.h"
#include "platform/script/value_ops.h"

namespace pelmaris::script::builtin {

// The argument at index, or nullptr when it was omitted or not given.
inline const Variant* Arg(BuiltinArgs args, std::size_t index) {
  if (index >= args.size() || !args[index] || args[index]->IsMissing()) return nullptr;
  return args[index];
}
inline bool AnyNull(BuiltinArgs args, std::size_t count) {
  for (std::size_t idx = 0; idx < count && idx < args.size(); ++idx) {
    if (args[idx] && args[idx]->IsNull()) return true;
  }
  return false;
}
inline std::int32_t LongArg(BuiltinArgs args, std::size_t index, std::int32_t fallback) {
  const Variant* value = Arg(args, index);
  return value ? ToLong(*value) : fallback;
}
inline bool TextCompareArg(BuiltinArgs args, std::size_t index) {
  std::int32_t mode = LongArg(args, index, 0);
  if (mode < 0 || mode > 2) Throw(errors::kInvalidCall);
  return mode != 0;
}
inline Variant MakeArray(std::vector<Variant> items) { return Variant(core::SafeArray::FromVector(std::move(items))); }

// Each file's functions, joined into one table by builtins.cpp.
void AddTextFunctions(std::vector<BuiltinFunction>& table);
void AddDateFunctions(std::vector<BuiltinFunction>& table);
void AddHostFunctions(std::vector<BuiltinFunction>& table);

}  // namespace pelmaris::script::builtin

#pragma once
// The language's built-in functions and named constants.
#include <string>

#include "platform/script/nodes.h"

namespace pelmaris::script {

// By lower-cased name; nullptr when there is none.
const BuiltinFunction* FindBuiltinFunction(const std::u16string& folded_name);
const Variant* FindBuiltinConstant(const std::u16string& folded_name);

}  // namespace pelmaris::script

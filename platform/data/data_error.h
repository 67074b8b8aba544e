#pragma once
// Errors of the data layer are raised as _com_error with a description in ADO's manner.
#include <string_view>

#include "platform/core/exceptions.h"

namespace pelmaris::data {

[[noreturn]] void ThrowDataError(HRESULT hr, std::u16string_view description);
[[noreturn]] void ThrowDataError(std::u16string_view description);

// Replaces every occurrence of a secret (a password taken from a connection string) in a
// text that may reach a user or a log. Empty secrets leave the text alone.
std::u16string HideSecret(std::u16string text, std::u16string_view secret);

}  // namespace pelmaris::data

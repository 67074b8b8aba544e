#pragma once
// The usual number text, read without the general parser's cost.
#include <optional>
#include <string_view>

namespace pelmaris::core {

// "-?digits[.digits]" with at most 15 digits and "." as the decimal point, as the double the
// general parser gives; nullopt for any other text, which the caller reads the general way.
std::optional<double> PlainDecimal(std::u16string_view text);

}  // namespace pelmaris::core

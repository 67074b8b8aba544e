#pragma once
// Numbers as data text: what a program reads back, so never in the process's locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmaris::data {

// Fifteen significant digits, shortest form, "." as the decimal mark: "%.15g" of the C locale.
std::string NumberText(double value);

// "-1234.5678" with blanks around it allowed: a sign, digits and at most one ".", as the amount
// in ten-thousandths (Currency's units), rounded half to even beyond four places. nullopt for
// any other text and for an amount beyond Currency's range.
std::optional<std::int64_t> CurrencyUnits(std::u16string_view text);

// What a read that found an amount beyond Currency's range says: the column and the value.
std::u16string BeyondCurrencyMessage(std::u16string_view column, std::u16string_view value);

}  // namespace pelmaris::data

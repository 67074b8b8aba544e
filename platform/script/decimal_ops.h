#pragma once
// The language's rules for the Decimal subtype: exact text, sums, differences, products and
// comparisons, where a Double would keep only 15 digits.
#include "platform/core/cstring.h"
#include "platform/core/variant.h"
#include "platform/script/value_ops.h"

namespace pelmaris::script {

// Exact from integers, Currency and number text in the locale's form; a Double (and a text
// with an exponent) keeps 15 significant digits. Raises "Overflow" beyond Decimal's range.
core::Decimal ToDecimal(const Variant& value);
// Every digit, with the locale's decimal symbol.
CString DecimalText(const core::Decimal& value);
// Add, Sub or Mul of two values one of which is a Decimal, as a Decimal.
Variant DecimalArithmetic(BinaryOp op, const Variant& left, const Variant& right);
// left / right, one of them a Decimal, as a Decimal of 28 or 29 significant digits.
Variant DecimalDivide(const Variant& left, const Variant& right);
// Currency's ten-thousandths of a Decimal, rounded half to even; "Overflow" beyond its range.
std::int64_t CurrencyOfDecimal(const core::Decimal& value);
// An exact result (Round, Int, Fix) of a Currency or Decimal value, in that value's subtype.
Variant ExactResult(const Variant& original, const core::Decimal& result);
// Two numbers one of which is a Decimal: -1, 0 or 1.
int CompareDecimals(const Variant& left, const Variant& right);

}  // namespace pelmaris::script

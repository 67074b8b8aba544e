#pragma once
// The language's rules for the Decimal subtype: exact text, sums, differences, products and
// comparisons, where a Double would keep only 15 digits.
#include "platform/core/cstring.h"
#include "platform/core/variant.h"
#include "platform/script/value_ops.h"

namespace pelmaris::script {

// Exact from integers, Currency and plain number text in the locale's form; a Double keeps
// 15 significant digits. Raises "Overflow" beyond Decimal's range.
core::Decimal ToDecimal(const Variant& value);
// Every digit, with the locale's decimal symbol.
CString DecimalText(const core::Decimal& value);
// Add, Sub or Mul of two values one of which is a Decimal, as a Decimal.
Variant DecimalArithmetic(BinaryOp op, const Variant& left, const Variant& right);
// Two numbers one of which is a Decimal: -1, 0 or 1.
int CompareDecimals(const Variant& left, const Variant& right);

}  // namespace pelmaris::script

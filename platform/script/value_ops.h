#pragma once
// The language's conversion, arithmetic and comparison rules over Variant.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/variant.h"

namespace pelmaris::script {

using core::Variant;
using core::VarType;

// Longer texts raise "Out of string space" rather than exhausting memory.
inline constexpr std::size_t kMaxStringLength = std::size_t{1} << 28;

// An object's default property value (repeatedly, until it is not an object); other values
// unchanged. Nothing raises "Object variable not set".
Variant DefaultValue(const Variant& value);

// The value an assignment without Set stores: an object's default value, else the value.
Variant LetValue(Variant value);
// Makes the array in holder private to it before a write (arrays are values); a shared
// array is copied unless only locks share it.
core::SafeArray& UnshareArray(Variant& holder);
inline core::SafeArray& OwnArray(Variant& holder) {
  const std::shared_ptr<core::SafeArray>& array = holder.GetArray();
  return array.use_count() == 1 ? *array : UnshareArray(holder);
}

// The arrays whose elements one call holds ByRef. While locked, an array stays alive, cannot
// be resized or erased ("This array is fixed or temporarily locked"), and the lock's own
// references do not make a write copy it. Locks of one thread nest like its calls.
class ArrayLocks {
 public:
  ArrayLocks() = default;
  ~ArrayLocks() {
    if (count_ > 0) Unlink();
  }
  ArrayLocks(const ArrayLocks&) = delete;
  ArrayLocks& operator=(const ArrayLocks&) = delete;
  void Lock(const std::shared_ptr<core::SafeArray>& array);
  // How many locks of this thread hold the array.
  static long Count(const core::SafeArray& array);

 private:
  void Unlink();

  static constexpr int kInline = 2;
  std::shared_ptr<core::SafeArray> inline_[kInline];
  std::vector<std::shared_ptr<core::SafeArray>> more_;
  int count_ = 0;
  ArrayLocks* outer_ = nullptr;  // the enclosing call's locks that hold any
};
bool IsArrayLocked(const core::SafeArray& array);

// Conversions raise "Type mismatch", "Invalid use of Null" or "Overflow" as the language does.
double ToDouble(const Variant& value);
std::int32_t ConvertToLong(const Variant& value);  // rounds half to even
// Indexes and counts are mostly Integer or Long already: those need no conversion.
inline std::int32_t ToLong(const Variant& value) {
  if (value.Type() == VarType::I2 || value.Type() == VarType::I4) return static_cast<std::int32_t>(value.GetI8());
  return ConvertToLong(value);
}
std::int16_t ToInteger(const Variant& value);
std::uint8_t ToByte(const Variant& value);
bool ToBool(const Variant& value);
CString ToStr(const Variant& value);
double ToDate(const Variant& value);
std::int64_t ToCurrency(const Variant& value);  // scaled by 10,000
// Null and Empty as "" (string functions and concatenation).
CString ToStrOrEmpty(const Variant& value);
// The test of If, While and Until: Null counts as False.
bool IsTrue(const Variant& value);
// Integer, Long or Byte: the whole numbers of counters and of Select Case VarType.
inline bool IsSmallWhole(const Variant& value) {
  return value.Type() == core::VarType::I2 || value.Type() == core::VarType::I4 || value.Type() == core::VarType::UI1;
}

// Number text in the locale's form: 15 significant digits for doubles, 7 for singles.
CString FormatNumberText(double value, int significant_digits = 15);
// A number's text that reads back as the very same value, with a point whatever the locale:
// a Double as CStr writes it where that keeps the value, else with the 16 or 17 significant
// digits it needs; NaN, Infinity and -Infinity by those names. Text for other programs to read.
CString RoundTripText(const Variant& value);
// Reads a number the way the language does (blanks around, sign, &H/&O, thousands symbols,
// the locale's decimal symbol, exponent); empty when it is not a number.
std::optional<double> ParseNumberText(const CString& text);
bool IsNumericValue(const Variant& value);
// A decimal number text in the locale's form as ParseNumberText reads it, spelled the C way
// ("-1234.5e3"); empty for the &H and &O forms and for texts that are no number.
std::optional<std::string> NumberTextInC(const CString& text);

enum class BinaryOp { Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat, And, Or, Xor, Eqv, Imp,
                      Eq, Ne, Lt, Gt, Le, Ge, Is };

Variant Arithmetic(BinaryOp op, const Variant& left, const Variant& right);
Variant Concatenate(const Variant& left, const Variant& right);
Variant Logical(BinaryOp op, const Variant& left, const Variant& right);
Variant Negate(const Variant& value);
Variant LogicalNot(const Variant& value);

// -1, 0, 1, or nullopt when either side is Null. A literal side converts to the other side's
// kind (a numeric text compared with a number literal compares as numbers).
std::optional<int> Compare(const Variant& left, const Variant& right, bool text_compare,
                           bool left_literal = false, bool right_literal = false);
Variant Comparison(BinaryOp op, const Variant& left, const Variant& right, bool left_literal, bool right_literal);

int CompareText(const CString& left, const CString& right, bool text_compare);

// Rounds half to even, as the language's integer conversions do.
double RoundHalfEven(double value);

// Value as a Long/Integer/Double result, promoted when it does not fit.
Variant NarrowInteger(std::int64_t value, VarType at_least);

}  // namespace pelmaris::script

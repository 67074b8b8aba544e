#include "platform/script/decimal_ops.h"

#include <cmath>
#include <optional>

#include "platform/core/locale.h"
#include "platform/script/script_error.h"

namespace pelmaris::script {
namespace {

core::Decimal DecimalOfDouble(double value) {
  if (!(std::fabs(value) < core::Decimal::kLimit)) Throw(errors::kOverflow);
  return core::Decimal::FromDouble(value);
}

}  // namespace

core::Decimal ToDecimal(const Variant& value) {
  switch (value.Type()) {
    case VarType::Decimal: return value.GetDecimal();
    case VarType::Empty: return {};
    case VarType::Null: Throw(errors::kInvalidNull);
    case VarType::Bool: return core::Decimal::FromInteger(value.GetBool() ? -1 : 0);
    case VarType::Currency: return core::Decimal::FromScaled(value.Int(), 4);
    case VarType::UI8: {
      core::Decimal whole;
      whole.lo = static_cast<std::uint64_t>(value.Int());
      return whole;
    }
    case VarType::R4: case VarType::R8: case VarType::Date: return DecimalOfDouble(value.Real());
    case VarType::String: {
      const std::optional<std::string> ascii = NumberTextInC(value.GetString());
      if (!ascii || ascii->find('e') != std::string::npos) return DecimalOfDouble(ToDouble(value));  // &H, an exponent
      if (std::optional<core::Decimal> exact = core::Decimal::Parse(std::string_view(*ascii))) return *exact;
      Throw(errors::kOverflow);
    }
    case VarType::Object: return ToDecimal(DefaultValue(value));
    case VarType::Array: case VarType::Error: Throw(errors::kTypeMismatch);
    default: return core::Decimal::FromInteger(value.Int());
  }
}

CString DecimalText(const core::Decimal& value) {
  CString text(value.ToText());
  const CString& symbol = core::Locale::Current().decimal_symbol;
  if (symbol != CString(u".")) text.Replace(u".", symbol.GetString());
  return text;
}

Variant DecimalArithmetic(BinaryOp op, const Variant& left, const Variant& right) {
  const core::Decimal a = ToDecimal(left), b = ToDecimal(right);
  const std::optional<core::Decimal> result = op == BinaryOp::Add   ? core::Decimal::Add(a, b)
                                              : op == BinaryOp::Sub ? core::Decimal::Subtract(a, b)
                                                                    : core::Decimal::Multiply(a, b);
  if (!result) Throw(errors::kOverflow);
  return Variant(*result);
}

Variant DecimalDivide(const Variant& left, const Variant& right) {
  const core::Decimal a = ToDecimal(left), b = ToDecimal(right);
  if (b.IsZero()) Throw(a.IsZero() ? errors::kOverflow : errors::kDivisionByZero);
  const std::optional<core::Decimal> quotient = core::Decimal::Divide(a, b);
  if (!quotient) Throw(errors::kOverflow);
  return Variant(*quotient);
}

std::int64_t CurrencyOfDecimal(const core::Decimal& value) {
  const std::optional<std::int64_t> scaled = value.ToScaled(4);
  if (!scaled) Throw(errors::kOverflow);
  return *scaled;
}

Variant ExactResult(const Variant& original, const core::Decimal& result) {
  if (original.Type() == VarType::Currency) return Variant::Currency(CurrencyOfDecimal(result));
  return Variant(result);
}

// Exact, unless a Double lies beyond every Decimal.
int CompareDecimals(const Variant& left, const Variant& right) {
  const double a = ToDouble(left), b = ToDouble(right);
  if (!(std::fabs(a) < core::Decimal::kLimit && std::fabs(b) < core::Decimal::kLimit)) return a < b ? -1 : a > b ? 1 : 0;
  return core::Decimal::Compare(ToDecimal(left), ToDecimal(right));
}

}  // namespace pelmaris::script

/*
 * Turns parameter values into the C buffers, SQL types and lengths that SQLBindParameter wants.
 * The constructor converts the whole list through Convert, which picks a representation by the
 * Variant's type and leaves text, dates and decimals to the Set helpers. Bind then hands the
 * driver pointers into the stored values, so conversion must be complete first and the object must
 * stay in place until the statement has run. The declared parameter type matters for nulls and
 * dates; other values go by what they hold.
 */
#include "platform/data/odbc_parameters.h"

#include <sqlext.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <utility>

#include "platform/core/cstring.h"
#include "platform/core/text_codec.h"
#include "platform/data/ado_types.h"
#include "platform/data/data_error.h"
#include "platform/data/ole_date.h"

namespace pelmaris::data {
namespace {

// Being noreturn, it lets the cases in Convert that call it end without a break.
[[noreturn]] void ThrowUnbindable(const Parameter& parameter, size_t index, std::u16string_view reason) {
  ThrowDataError(kErrParameter, u"Parameter " + ParameterLabel(parameter.name, index) +
                                    u" cannot be sent to the data source: " + std::u16string(reason));
}

// The SQL type a null stands for: the declared one, else text.
SQLSMALLINT NullSqlType(int type) {
  switch (type) {
    case adSmallInt:
    case adTinyInt:
    case adUnsignedTinyInt: return SQL_SMALLINT;
    case adInteger: return SQL_INTEGER;
    case adBigInt: return SQL_BIGINT;
    case adSingle:
    case adDouble: return SQL_DOUBLE;
    case adCurrency:
    case adDecimal:
    case adNumeric: return SQL_DECIMAL;
    case adBoolean: return SQL_BIT;
    case adDBDate: return SQL_TYPE_DATE;
    case adDBTime: return SQL_TYPE_TIME;
    case adDate:
    case adDBTimeStamp: return SQL_TYPE_TIMESTAMP;
    default: return SQL_VARCHAR;
  }
}

// Currency as exact decimal text: a double would round the larger amounts.
std::string CurrencyText(std::int64_t scaled) {
  const auto unsigned_scaled = static_cast<std::uint64_t>(scaled);
  // Negating as unsigned also works for the lowest amount, whose magnitude no int64_t holds. The
  // sign is written apart because the whole part may be zero: -5 becomes "-0.0005".
  const std::uint64_t magnitude = scaled < 0 ? 0 - unsigned_scaled : unsigned_scaled;
  char text[32];
  std::snprintf(text, sizeof text, "%s%" PRIu64 ".%04" PRIu64, scaled < 0 ? "-" : "", magnitude / 10000,
                magnitude % 10000);
  return text;
}

}  // namespace

std::u16string MarkerCountMismatch(size_t markers, size_t values) {
  return FormatString(u"The statement has %u parameter marker%s (?) but was given %u value%s.",
                      {markers, markers == 1 ? u"" : u"s", values, values == 1 ? u"" : u"s"})
      .Str();
}

OdbcParameters::OdbcParameters(std::span<const Parameter> parameters, bool text_in_utf8, bool dates_as_text)
    : text_in_utf8_(text_in_utf8), dates_as_text_(dates_as_text) {
  values_.reserve(parameters.size());
  // A value that cannot be sent throws here, before any marker of the statement is bound.
  for (size_t i = 0; i < parameters.size(); ++i) values_.push_back(Convert(parameters[i], i));
}

SQLRETURN OdbcParameters::Bind(SQLHSTMT statement) {
  for (size_t i = 0; i < values_.size(); ++i) {
    // A reference, not a copy: the driver keeps the addresses of this element's buffer and
    // indicator.
    Value& value = values_[i];
    const SQLRETURN rc = SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, value.c_type,
                                          value.sql_type, value.column_size, value.digits, value.Buffer(),
                                          value.BufferLength(), &value.indicator);
    // Markers bound before the failure still point into this object, so the statement must not
    // outlive it with those bindings in place.
    if (!SQL_SUCCEEDED(rc)) return rc;
  }
  return SQL_SUCCESS;
}

OdbcParameters::Value OdbcParameters::Convert(const Parameter& parameter, size_t index) const {
  using core::VarType;
  const core::Variant& given = parameter.value;
  Value value;
  switch (given.Type()) {
    case VarType::Empty:
    case VarType::Null:
      value.c_type = SQL_C_CHAR;
      value.sql_type = NullSqlType(parameter.type);
      value.column_size = 1;
      // The indicator alone makes it a null; the driver does not read the buffer, which stays
      // empty.
      value.indicator = SQL_NULL_DATA;
      break;
    case VarType::I1:
    case VarType::I2:
    case VarType::I4:
    case VarType::UI1:
    case VarType::UI2:
      // These types all fit in 32 signed bits, the largest UI2 being 65535. For fixed-size C types
      // the indicator can stay 0, since the driver takes no length from it.
      value.c_type = SQL_C_SLONG;
      value.sql_type = SQL_INTEGER;
      value.integer = static_cast<SQLINTEGER>(given.Int());
      break;
    case VarType::UI4:
    case VarType::I8:
      // UI4 reaches 4294967295, beyond a signed 32-bit integer.
      value.c_type = SQL_C_SBIGINT;
      value.sql_type = SQL_BIGINT;
      value.big_integer = given.Int();
      break;
    case VarType::UI8:
      // Values from 2^63 up show as negative through Int(): 18446744073709551615 reads as -1.
      if (given.Int() < 0) ThrowUnbindable(parameter, index, u"the number is larger than a 64-bit integer can hold.");
      value.c_type = SQL_C_SBIGINT;
      value.sql_type = SQL_BIGINT;
      value.big_integer = given.Int();
      break;
    case VarType::Bool:
      value.c_type = SQL_C_BIT;
      value.sql_type = SQL_BIT;
      value.bit = given.GetBool() ? 1 : 0;
      break;
    case VarType::R4:
    case VarType::R8:
      value.c_type = SQL_C_DOUBLE;
      value.sql_type = SQL_DOUBLE;
      value.real = given.Real();
      break;
    case VarType::Decimal: SetDecimal(value, given.GetDecimal()); break;
    case VarType::Currency:
      SetBytes(value, SQL_DECIMAL, CurrencyText(given.GetCurrency()));
      // Set after SetBytes, which puts the text's length here. The largest amount,
      // 922337203685477.5807, has 15 digits before the point and 4 after it, so 19 in all.
      value.column_size = 19;
      value.digits = 4;
      break;
    case VarType::Date: SetDate(value, parameter, index); break;
    case VarType::String: SetText(value, given.GetString().Str()); break;
    case VarType::Object: ThrowUnbindable(parameter, index, u"an object has no value a statement can take.");
    case VarType::Array: ThrowUnbindable(parameter, index, u"an array has no value a statement can take.");
    default: ThrowUnbindable(parameter, index, u"an error value has no value a statement can take.");
  }
  return value;
}

// The whole text, surrogate pairs included, with its length in bytes: a NUL inside it stays.
void OdbcParameters::SetText(Value& value, const std::u16string& text) const {
  // On this path the column size and the indicator both count UTF-8 bytes, not characters.
  if (text_in_utf8_) return SetBytes(value, SQL_VARCHAR, core::Utf16ToUtf8(text));
  // Counted in UTF-16 units while the indicator is in bytes: "abc" has size 3 and indicator 6. An
  // empty text declares 1, since drivers may refuse a size of 0.
  value.column_size = std::max<SQLULEN>(text.size(), 1);
  value.c_type = SQL_C_WCHAR;
  value.sql_type = SQL_WVARCHAR;
  value.wide = text;
  value.indicator = static_cast<SQLLEN>(value.wide.size() * sizeof(char16_t));
}

// A date goes as the declared kind: a day, a time of day, or both.
void OdbcParameters::SetDate(Value& value, const Parameter& parameter, size_t index) const {
  const DateParts parts = PartsFromSerial(parameter.value.GetDate());
  // A negative year is how PartsFromSerial marks a serial it cannot turn into a date.
  if (parts.year < 0) ThrowUnbindable(parameter, index, u"the date lies outside the years 100 to 9999.");
  if (dates_as_text_) {
    const auto text = FormatIsoDate(parts);  // "YYYY-MM-DD HH:MM:SS"
    // From "2024-03-05 14:30:00", adDBDate takes the first 10 characters, "2024-03-05", and
    // adDBTime what follows the blank at position 10, "14:30:00".
    SetBytes(value, SQL_VARCHAR,
             core::Utf16ToUtf8(parameter.type == adDBDate   ? text.substr(0, 10)
                               : parameter.type == adDBTime ? text.substr(11)
                                                            : text));
    return;
  }
  const auto year = static_cast<SQLSMALLINT>(parts.year);
  const auto month = static_cast<SQLUSMALLINT>(parts.month), day = static_cast<SQLUSMALLINT>(parts.day);
  const auto hour = static_cast<SQLUSMALLINT>(parts.hour), minute = static_cast<SQLUSMALLINT>(parts.minute);
  const auto second = static_cast<SQLUSMALLINT>(parts.second);
  // Any declared type other than adDBDate and adDBTime falls to the timestamp, so neither the day
  // nor the time is lost. The column sizes 10, 8 and 19 are the lengths of the written forms,
  // "YYYY-MM-DD", "HH:MM:SS" and both joined by a blank.
  if (parameter.type == adDBDate) {
    value.c_type = SQL_C_TYPE_DATE;
    value.sql_type = SQL_TYPE_DATE;
    value.column_size = 10;
    value.date = {year, month, day};
  } else if (parameter.type == adDBTime) {
    value.c_type = SQL_C_TYPE_TIME;
    value.sql_type = SQL_TYPE_TIME;
    value.column_size = 8;
    value.time = {hour, minute, second};
  } else {
    value.c_type = SQL_C_TYPE_TIMESTAMP;
    value.sql_type = SQL_TYPE_TIMESTAMP;
    value.column_size = 19;
    // The last field is the fraction of a second; the parts used here stop at whole seconds.
    value.timestamp = {year, month, day, hour, minute, second, 0};
  }
}

// Every digit as text, with the precision and scale the text has: a double keeps 15.
void OdbcParameters::SetDecimal(Value& value, const core::Decimal& decimal) {
  std::string text = decimal.ToText();
  // The point and digit count are taken before the text is moved away; the scale below therefore
  // uses value.narrow. "-123.45" has 5 digits, and its point at index 4 of 7 characters gives a
  // scale of 7 - 4 - 1 = 2.
  const auto point = text.find('.');
  const auto digits = std::count_if(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  SetBytes(value, SQL_DECIMAL, std::move(text));
  // Replaces the length set by SetBytes, which also counted the sign and the point.
  value.column_size = static_cast<SQLULEN>(digits);
  value.digits = static_cast<SQLSMALLINT>(point == std::string::npos ? 0 : value.narrow.size() - point - 1);
}

// Bytes in the character type: UTF-8 text, or a number or date written as text.
void OdbcParameters::SetBytes(Value& value, SQLSMALLINT sql_type, std::string bytes) {
  value.c_type = SQL_C_CHAR;
  value.sql_type = sql_type;
  value.narrow = std::move(bytes);
  value.column_size = std::max<SQLULEN>(value.narrow.size(), 1);
  value.indicator = static_cast<SQLLEN>(value.narrow.size());
}

// Must be called on the element where it finally rests: the numbers live inside the Value, and a
// short string may keep its characters there too, so moving the Value would leave the driver with
// a stale address.
SQLPOINTER OdbcParameters::Value::Buffer() {
  switch (c_type) {
    case SQL_C_SLONG: return &integer;
    case SQL_C_SBIGINT: return &big_integer;
    case SQL_C_BIT: return &bit;
    case SQL_C_DOUBLE: return &real;
    case SQL_C_TYPE_TIMESTAMP: return &timestamp;
    case SQL_C_TYPE_DATE: return &date;
    case SQL_C_TYPE_TIME: return &time;
    case SQL_C_WCHAR: return wide.data();
    // Serves SQL_C_CHAR, nulls included.
    default: return narrow.data();
  }
}

// In bytes and without a terminator, as the indicator carries the exact length. Drivers ignore the
// buffer length for fixed-size C types, hence 0.
SQLLEN OdbcParameters::Value::BufferLength() const {
  if (c_type == SQL_C_WCHAR) return static_cast<SQLLEN>(wide.size() * sizeof(char16_t));
  if (c_type == SQL_C_CHAR) return static_cast<SQLLEN>(narrow.size());
  return 0;
}

}  // namespace pelmaris::data

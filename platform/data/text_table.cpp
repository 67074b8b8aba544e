/*
 * Turns a text file into typed rows in two passes. DescribeTextTable makes the first: it combines
 * the format with the header line and a sample of rows to settle each column's name and type. The
 * layout it returns goes to OpenTextRows, whose cursor opens the file again, skips the header and
 * converts the selected fields row by row. Type guessing and conversion use the same parsers, so a
 * field that let a column be called integer also reads as one later; change them together.
 */
#include "platform/data/text_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/core/plain_decimal.h"
#include "platform/data/ado_types.h"
#include "platform/data/connection_string.h"
#include "platform/data/data_error.h"
#include "platform/data/date_format.h"
#include "platform/data/number_text.h"
#include "platform/data/ole_date.h"
#include "platform/data/text_record_reader.h"

namespace pelmaris::data {
namespace {

// ASCII copy of a number's text without surrounding blanks; false when it holds anything else.
bool AsciiNumber(std::u16string_view text, char* out, size_t& length) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  // std::from_chars takes neither blanks nor a leading "+", hence the trimming. " +5 " becomes
  // "5", while "+ 5" leaves " 5", which from_chars then refuses.
  if (!text.empty() && text.front() == u'+') text.remove_prefix(1);
  // 63 characters fit the 64-byte buffers of the callers, so the two sizes must change together.
  // The copy is not zero-terminated; callers go by length.
  if (text.empty() || text.size() > 63) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // Tested before the narrowing cast, which would drop the high byte: U+0135 would turn into the
    // digit "5" (0x35).
    if (text[i] > 0x7F) return false;
    out[i] = static_cast<char>(text[i]);
  }
  length = text.size();
  return true;
}

// "-?digits" with at most 18 digits, read here: most integer fields look so, and cannot
// overflow. Anything else: false.
bool PlainInteger(std::u16string_view text, long long& value) {
  const bool negative = !text.empty() && text.front() == u'-';
  if (negative) text.remove_prefix(1);
  // 18 nines stay below the long long limit of about 9.2 * 10^18, so the loop needs no overflow
  // check. A lone "-" is empty by now and fails here.
  if (text.empty() || text.size() > 18) return false;
  long long digits = 0;
  for (const char16_t ch : text) {
    if (ch < u'0' || ch > u'9') return false;
    digits = digits * 10 + (ch - u'0');
  }
  // Written only on success, so a failed try leaves value alone for the slower path in
  // ParseInteger.
  value = negative ? -digits : digits;
  return true;
}

// Tries the plain form first; from_chars handles what that refuses, such as surrounding blanks, a
// "+" or 19 digits.
bool ParseInteger(std::u16string_view text, long long& value) {
  if (PlainInteger(text, value)) return true;
  char buffer[64];
  size_t length = 0;
  if (!AsciiNumber(text, buffer, length)) return false;
  const auto result = std::from_chars(buffer, buffer + length, value);
  // The whole text must be used up: "12.5" stops at the point and is no integer. A number too
  // large for long long sets ec.
  return result.ec == std::errc() && result.ptr == buffer + length;
}

// Whether an integer is in the range of the column's type: one that is not reads as no value
// rather than as a wrapped-around number.
bool FitsIntegerType(int type, long long value) {
  switch (type) {
    case adSmallInt: return value >= INT16_MIN && value <= INT16_MAX;
    case adUnsignedTinyInt: return value >= 0 && value <= UINT8_MAX;
    // The default serves adInteger: both callers pass either that or one of the two types above.
    default: return value >= INT32_MIN && value <= INT32_MAX;
  }
}

bool ParseReal(std::u16string_view text, double& value) {
  const auto number = ParseTextReal(text);
  if (number) value = *number;
  return number.has_value();
}

// Every digit of an amount written plainly; other number forms (an exponent) through a
// double. Text that is no number is no value, as for the other number types.
core::Variant CurrencyFromText(std::u16string_view text, std::u16string_view column) {
  // Currency counts ten-thousandths, so units here are the amount times 10000.
  if (const auto units = CurrencyUnits(text)) return core::Variant::Currency(*units);
  double real = 0;
  if (!ParseReal(text, real)) return core::Variant::Null();
  // Scales to the same ten-thousandths: 150 becomes 1500000. With the default rounding mode,
  // nearbyint takes exact halves to the even neighbour.
  const double scaled = std::nearbyint(real * 10000.0);
  // The bound is 2^63, where the cast below would no longer be defined. Writing it as a negated
  // "less than" also catches NaN, and an amount like 1e308, which scaling turns into infinity, is
  // refused too.
  if (!(std::fabs(scaled) < 9223372036854775808.0)) ThrowDataError(BeyondCurrencyMessage(column, text));
  return core::Variant::Currency(static_cast<std::int64_t>(scaled));
}

bool ParseBoolean(std::u16string_view text, bool& value) {
  static constexpr std::u16string_view kTrue[] = {u"true", u"yes", u"on", u"1", u"-1"};
  static constexpr std::u16string_view kFalse[] = {u"false", u"no", u"off", u"0"};
  // Case and outer blanks do not matter, but the whole word must match: " YES " is true, while "2"
  // is neither true nor false.
  const auto lower = ToLowerAscii(TrimBlanks(text));
  const auto is = [&](const auto& words) { return std::find(std::begin(words), std::end(words), lower) != std::end(words); };
  if (is(kTrue)) {
    value = true;
    return true;
  }
  // An unknown word also leaves value false; only the return value tells it from a real "no".
  value = false;
  return is(kFalse);
}

void SetText(std::u16string_view text, core::Variant& out) {
  // out still holds the previous row's value. After an empty field it is Null, so the next text
  // needs a new string.
  if (out.IsString()) {
    out.GetString().Str().assign(text);  // keeps the buffer of the previous row
  } else {
    out = core::Variant(CString(text));
  }
}

// The narrowest column type the scanned values of a column allow.
class TypeGuess {
 public:
  // Each flag can only go from true to false, so the order of the rows does not matter and a type
  // already ruled out is not parsed again. "7" followed by "3.5" leaves real_ standing and gives
  // adDouble; 3000000000 also ends integer_, as it exceeds 32 bits.
  void See(std::u16string_view text) {
    // An empty field reads as Null under every type, so it rules nothing out.
    if (text.empty()) return;
    seen_ = true;
    long long integer = 0;
    double real = 0;
    if (integer_ && !(ParseInteger(text, integer) && FitsIntegerType(adInteger, integer))) integer_ = false;
    if (real_ && !ParseReal(text, real)) real_ = false;
    if (date_ && !ParseDateText(text)) date_ = false;
  }
  int Type() const {
    // Must come first: the other flags start true, so a column with only empty fields would
    // otherwise be called integer.
    if (!seen_) return adVarWChar;
    if (integer_) return adInteger;
    if (real_) return adDouble;
    if (date_) return adDate;
    return adVarWChar;
  }

 private:
  bool seen_ = false, integer_ = true, real_ = true, date_ = true;
};

// Streaming cursor over the selected columns. selection_, columns_, types_, date_formats_ and
// values_ run in parallel: position i is the i-th selected column, and selection_[i] is its field
// number in the file. With a selection of {2, 0}, Value(0) is the third field. fields_ holds views
// that own no characters, so Next() converts them into values_ straight away.
class TextRowSource : public RowSource {
 public:
  TextRowSource(const TextTableLayout& layout, std::vector<size_t> selection)
      : reader_(layout.path, layout.format), selection_(std::move(selection)) {
    const auto& described = layout.format.columns;
    // Reads the member, since the parameter has been moved from. Each index must be below
    // layout.columns.size(); it is not checked here.
    for (size_t index : selection_) {
      columns_.push_back(layout.columns[index]);
      types_.push_back(layout.columns[index].type);
      // When schema.ini describes no columns, index lies past the end of described, and the empty
      // format selects the ordinary conversion.
      date_formats_.push_back(index < described.size() ? described[index].date_format : std::u16string());
    }
    values_.resize(selection_.size());
    // Consumes the header line so that the first Next() delivers data.
    if (layout.format.header) reader_.ReadViews(fields_);
  }

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }
  bool IsRowset() const override { return true; }

  bool Next() override {
    if (!reader_.ReadViews(fields_)) return false;
    const size_t count = fields_.size();
    for (size_t i = 0; i < selection_.size(); ++i) {
      const size_t index = selection_[i];
      // A record may be shorter than the table; its missing fields count as empty.
      const auto text = index < count ? fields_[index] : std::u16string_view();
      // A column with its own date format bypasses its type: the field becomes a Date or, if it
      // does not match, Null.
      if (date_formats_[i].empty()) {
        ConvertTextValue(text, types_[i], values_[i], columns_[i].name);
      } else {
        const auto parts = ParseFormattedDate(text, date_formats_[i]);
        values_[i] = parts ? core::Variant::Date(SerialFromParts(*parts)) : core::Variant::Null();
      }
    }
    return true;
  }

  // The reference shows the current row only: the next call of Next() overwrites the value in
  // place.
  const core::Variant& Value(size_t column) const override { return values_[column]; }

 private:
  TextRecordReader reader_;
  std::vector<size_t> selection_;
  std::vector<ColumnInfo> columns_;
  std::vector<int> types_;
  std::vector<std::u16string> date_formats_;  // of a "Date(...)" column, else empty
  std::vector<std::u16string_view> fields_;
  std::vector<core::Variant> values_;
};

}  // namespace

std::u16string DefaultColumnName(size_t index) { return u"F" + CString(std::to_string(index + 1)).Str(); }

// The casts narrow without a check, so the caller must have tested the range, as ConvertTextValue
// does with FitsIntegerType.
core::Variant IntegerVariant(int type, long long value) {
  switch (type) {
    case adSmallInt: return core::Variant(static_cast<std::int16_t>(value));
    case adInteger: return core::Variant(static_cast<int>(value));
    case adUnsignedTinyInt: return core::Variant(static_cast<std::uint8_t>(value));
    case adUnsignedSmallInt: return core::Variant(static_cast<std::uint16_t>(value));
    case adUnsignedInt: return core::Variant(static_cast<unsigned>(value));
    case adUnsignedBigInt: return core::Variant(static_cast<unsigned long long>(value));
    case adTinyInt: return core::Variant::I1(static_cast<std::int8_t>(value));
    case adBoolean: return core::Variant(value != 0);
    case adCurrency: return core::Variant::Currency(value * 10000);
    case adSingle:
    case adDouble:
    case adNumeric:
    // Shares RealVariant's choice of subtype: adSingle gives a float, the other three a double.
    case adDecimal: return RealVariant(type, static_cast<double>(value));
    default: return core::Variant(static_cast<long long>(value));
  }
}

core::Variant RealVariant(int type, double value) {
  switch (type) {
    case adSingle: return core::Variant(static_cast<float>(value));
    // Rounds to whole ten-thousandths, exact halves away from zero: 1.25 becomes 12500.
    case adCurrency: return core::Variant::Currency(std::llround(value * 10000.0));
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp: return core::Variant::Date(value);
    default: return core::Variant(value);
  }
}

void ConvertTextValue(std::u16string_view text, int type, core::Variant& out, std::u16string_view column) {
  // Comes before the choice of type, so an empty field is Null in a text column too, not an empty
  // string.
  if (text.empty()) {
    out = core::Variant::Null();
    return;
  }
  long long integer = 0;
  double real = 0;
  bool flag = false;
  switch (type) {
    case adVarWChar:
    case adLongVarWChar:
      SetText(text, out);
      return;
    case adInteger:
    case adSmallInt:
    case adUnsignedTinyInt:
      // The range test must precede IntegerVariant: "300" in an adUnsignedTinyInt column gives
      // Null, where the bare cast would give 44.
      out = ParseInteger(text, integer) && FitsIntegerType(type, integer) ? IntegerVariant(type, integer) : core::Variant::Null();
      return;
    case adCurrency:
      out = CurrencyFromText(text, column);
      return;
    case adDouble:
    case adSingle:
    case adNumeric:
      out = ParseReal(text, real) ? RealVariant(type, real) : core::Variant::Null();
      return;
    case adDate:
      if (auto parts = ParseDateText(text)) {
        out = core::Variant::Date(SerialFromParts(*parts));
      } else {
        out = core::Variant::Null();
      }
      return;
    case adBoolean:
      out = ParseBoolean(text, flag) ? core::Variant(flag) : core::Variant::Null();
      return;
    // A type without a case above keeps the field's text as it stands.
    default:
      SetText(text, out);
  }
}

TextTableLayout DescribeTextTable(const std::filesystem::path& path) {
  TextTableLayout layout;
  layout.path = path;
  layout.format = ReadTextFormat(path.parent_path(), path.filename().u16string());
  const auto& described = layout.format.columns;
  if (layout.format.kind == TextFormat::Kind::FixedLength) {
    for (const auto& column : described) {
      // Without a width there is no telling where the next field starts, so the table is refused
      // before any row is read.
      if (column.width <= 0) ThrowDataError(u"schema.ini gives no Width for the column \"" + column.name + u"\" of the fixed-length file '" + path.filename().u16string() + u"'.");
    }
  }
  TextRecordReader reader(path, layout.format);
  std::vector<std::u16string> fields;
  std::vector<std::u16string> header;
  // The number of columns comes from schema.ini if it describes any, else from the header line,
  // else from the first data row.
  size_t count = described.size();
  if (layout.format.header && reader.Read(fields)) {
    // Only the first field_count() entries are taken as belonging to the record just read.
    header.assign(fields.begin(), fields.begin() + static_cast<long>(reader.field_count()));
    if (described.empty()) count = header.size();
  }
  // Columns without a described type take the narrowest type the first rows allow.
  std::vector<TypeGuess> guesses(count);
  const int scan_rows = layout.format.max_scan_rows;
  // A limit of 0 scans the whole file. The limit is tested before Read, so a limit of 25 reads 25
  // data rows and no more.
  for (int row = 0; (scan_rows == 0 || row < scan_rows) && reader.Read(fields); ++row) {
    if (count == 0) {
      count = reader.field_count();
      guesses.resize(count);
    }
    // Fields beyond the known columns are ignored, and a short row leaves the guesses for its
    // missing columns as they were.
    for (size_t i = 0; i < count && i < reader.field_count(); ++i) guesses[i].See(fields[i]);
  }
  for (size_t i = 0; i < count; ++i) {
    ColumnInfo column;
    // Described columns keep their own names even if the file has a header. Otherwise a blank
    // header field is named by its position: id, blank, city gives id, F2, city.
    if (i < described.size()) {
      column.name = described[i].name;
      column.type = described[i].type;
    } else if (i < header.size() && !TrimBlanks(header[i]).empty()) {
      column.name = TrimBlanks(header[i]);
    } else {
      column.name = DefaultColumnName(i);
    }
    // Type 0 means not settled yet, which can also be so for a described column; the scan decides
    // then.
    if (column.type == 0) column.type = guesses[i].Type();
    column.defined_size = column.type == adVarWChar ? 255 : 0;
    layout.columns.push_back(std::move(column));
  }
  return layout;
}

std::unique_ptr<RowSource> OpenTextRows(const TextTableLayout& layout, std::vector<size_t> selection) {
  return std::make_unique<TextRowSource>(layout, std::move(selection));
}

// Tries the plain decimal form first and leaves the rest, such as exponents, to from_chars.
std::optional<double> ParseTextReal(std::u16string_view text) {
  if (auto number = core::PlainDecimal(text)) return number;
  char buffer[64];
  size_t length = 0;
  if (!AsciiNumber(text, buffer, length)) return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(buffer, buffer + length, value);
  // from_chars also accepts "inf" and "nan", hence the isfinite test. Trailing characters or a
  // value out of double's range, such as 1e400, fail as well.
  if (result.ec != std::errc() || result.ptr != buffer + length || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace pelmaris::data

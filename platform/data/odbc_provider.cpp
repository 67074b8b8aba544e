#include "platform/data/odbc_provider.h"

#include <dlfcn.h>
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <locale.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ascii.h"
#include "platform/core/decimal.h"
#include "platform/core/text_codec.h"
#include "platform/data/ado_types.h"
#include "platform/data/data_error.h"
#include "platform/data/number_text.h"
#include "platform/data/odbc_parameters.h"
#include "platform/data/ole_date.h"
#include "platform/data/table_store_session.h"
#include "platform/data/text_table.h"

namespace pelmaris::data {
namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC must use 16-bit wide characters");

SQLWCHAR* Wide(const std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str())); }

std::u16string Utf16(const char* text) { return CString(text).Str(); }

SQLCHAR* Bytes(const std::string& text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())); }

// A name or message up to its terminator: MariaDB's driver reports the length of a text short
// by one unit for each of U+00D8 to U+00DB, whose low byte it takes for a high surrogate.
template <class Char>
std::basic_string<Char> UpToTerminator(const Char* text, size_t capacity) {
  return std::basic_string<Char>(text, std::find(text, text + capacity, Char{}) - text);
}

std::u16string Decoded(const std::u16string& text) { return text; }
std::u16string Decoded(const std::string& utf8) { return core::Utf8ToUtf16(utf8); }

// The first diagnostic of a handle: ODBC's message carries the driver's own bracketed origin.
template <class Char>
std::u16string Diagnostic(SQLSMALLINT handle_type, SQLHANDLE handle) {
  Char state[6] = {};
  SQLINTEGER native = 0;
  Char message[2048] = {};
  SQLSMALLINT length = 0;
  SQLRETURN rc;
  if constexpr (sizeof(Char) == 1) {
    rc = SQLGetDiagRec(handle_type, handle, 1, reinterpret_cast<SQLCHAR*>(state), &native,
                       reinterpret_cast<SQLCHAR*>(message), 2048, &length);
  } else {
    rc = SQLGetDiagRecW(handle_type, handle, 1, reinterpret_cast<SQLWCHAR*>(state), &native,
                        reinterpret_cast<SQLWCHAR*>(message), 2048, &length);
  }
  if (!SQL_SUCCEEDED(rc)) return u"The ODBC driver reported an error without a description.";
  auto text = Decoded(UpToTerminator(message, 2048));
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) text.pop_back();
  return text;
}

std::u16string Diagnostic(SQLSMALLINT handle_type, SQLHANDLE handle, bool wide) {
  return wide ? Diagnostic<char16_t>(handle_type, handle) : Diagnostic<char>(handle_type, handle);
}

// A driver library named without a folder is looked for where unixODBC looks: the loader's
// path, then the "odbc" folder beside the driver manager.
void* OpenDriverLibrary(const std::string& library) {
  if (void* handle = dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL)) return handle;
  Dl_info manager{};
  if (library.find('/') != std::string::npos ||
      !dladdr(reinterpret_cast<void*>(&SQLAllocHandle), &manager) || !manager.dli_fname) {
    return nullptr;
  }
  const auto beside = std::filesystem::path(manager.dli_fname).parent_path() / "odbc" / library;
  return dlopen(beside.c_str(), RTLD_LAZY | RTLD_LOCAL);
}

// Whether the driver has wide entry points. For one without, unixODBC converts between UTF-16
// and the driver's bytes through the process's locale and UCS-2, which garbles everything
// beyond ASCII in the C locale and beyond the Basic Multilingual Plane in any: such a driver
// (SQLite3's, PostgreSQL ANSI) is spoken to in UTF-8 directly.
bool DriverTakesUtf16(const std::u16string& driver) {
  if (driver.empty()) return true;
  const auto name = CString(driver).ToUtf8();
  char library[1024] = {};
  SQLGetPrivateProfileString(name.c_str(), "Driver", "", library, sizeof library, "odbcinst.ini");
  void* handle = OpenDriverLibrary(library[0] ? library : name);
  if (!handle) return true;
  const bool wide = dlsym(handle, "SQLExecDirectW") != nullptr;
  dlclose(handle);
  return wide;
}

// How a server writes an amount of money: the digits after its decimal point, and that point.
// PostgreSQL writes it in the form of its own lc_monetary, symbol and digit groups included.
struct MoneyForm {
  size_t fraction_digits = 2;
  char16_t point = u'.';
};


// The form in which the server wrote 1234567.111111 as money: the digits after the seventh
// belong to the fraction, and what stands before them is the decimal point.
std::optional<MoneyForm> MoneyFormOf(std::u16string_view sample) {
  std::u16string digits;
  size_t eighth = std::u16string_view::npos;
  for (size_t i = 0; i < sample.size(); ++i) {
    if (!core::IsAsciiDigit(sample[i])) continue;
    if (digits.size() == 7) eighth = i;
    digits += sample[i];
  }
  if (digits.compare(0, 7, u"1234567") != 0 || digits.find_first_not_of(u'1', 7) != std::u16string::npos) {
    return std::nullopt;
  }
  MoneyForm form{digits.size() - 7, u'.'};
  if (form.fraction_digits == 0) return form;
  if (eighth == 0 || core::IsAsciiDigit(sample[eighth - 1])) return std::nullopt;
  form.point = sample[eighth - 1];
  return form;
}

// "-92233720368547758.07" from "-$92,233,720,368,547,758.07" or "-92 233 720 368 547 758,07 zł":
// the digits, the fraction after the form's point, and the sign, which stands outside the digits
// ("-" or parentheses). nullopt when the text is not in the form.
std::optional<std::u16string> PlainAmount(std::u16string_view text, const MoneyForm& form) {
  const auto first = text.find_first_of(u"0123456789");
  if (first == std::u16string_view::npos) return std::nullopt;
  const auto last = text.find_last_of(u"0123456789");
  const auto number = text.substr(first, last - first + 1);
  const size_t fraction = form.fraction_digits;
  if (fraction > 0) {
    if (number.size() < fraction + 2 || number[number.size() - fraction - 1] != form.point) return std::nullopt;
    const auto tail = number.substr(number.size() - fraction);
    if (!std::all_of(tail.begin(), tail.end(), core::IsAsciiDigit)) return std::nullopt;
  }
  std::u16string digits;
  std::copy_if(number.begin(), number.end(), std::back_inserter(digits), core::IsAsciiDigit);
  const auto outside = std::u16string(text.substr(0, first)) + std::u16string(text.substr(last + 1));
  std::u16string plain = outside.find_first_of(u"-(\u2212") == std::u16string::npos ? u"" : u"-";
  plain += digits.substr(0, digits.size() - fraction);
  if (fraction > 0) plain += u"." + digits.substr(digits.size() - fraction);
  return plain;
}

// Money has no ODBC type code of its own: drivers report a number type and name it.
bool IsMoneyType(const std::u16string& type_name) {
  const auto name = ToLowerAscii(type_name);
  return name == u"money" || name == u"smallmoney";
}

// Frees an environment or connection handle, also when a constructor using it throws.
class OdbcHandle {
 public:
  OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &handle_))) {
      handle_ = SQL_NULL_HANDLE;
      return;
    }
    // An environment must declare its ODBC version before a connection is made from it.
    if (type == SQL_HANDLE_ENV) SQLSetEnvAttr(handle_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  }
  ~OdbcHandle() {
    if (handle_) SQLFreeHandle(type_, handle_);
  }
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;
  SQLHANDLE get() const { return handle_; }

 private:
  SQLSMALLINT type_;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// Shared by a connection and the statements it runs, so a recordset outlives nothing it uses.
class OdbcConnection {
 public:
  OdbcConnection(const std::u16string& connection_text, const std::u16string& secret, bool wide)
      : secret_(secret), wide_(wide) {
    if (!dbc()) ThrowDataError(u"The ODBC driver manager could not start.");
    SQLSMALLINT out_length = 0;
    const auto narrow = core::Utf16ToUtf8(connection_text);
    const SQLRETURN rc =
        wide_ ? SQLDriverConnectW(dbc(), nullptr, Wide(connection_text), SQL_NTS, nullptr, 0, &out_length,
                                  SQL_DRIVER_NOPROMPT)
              : SQLDriverConnect(dbc(), nullptr, Bytes(narrow), SQL_NTS, nullptr, 0, &out_length, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) Fail(SQL_HANDLE_DBC, dbc());
    // MariaDB's driver takes a UTF-16 unit whose low byte is D8 to DB (Ø Ù Ú Û) for a high
    // surrogate: it reports such a text one unit short per character and cuts a long one at
    // that length. Its UTF-8 is counted right.
    values_in_utf8_ = !wide_ || ToLowerAscii(Info(SQL_DRIVER_NAME)).find(u"maodbc") != std::u16string::npos;
    // MariaDB and MySQL name databases as catalogs and have no schemas: unrestricted, their
    // catalog functions list every database's tables, which a bare name cannot reach.
    if (Usage(SQL_SCHEMA_USAGE) == 0 && Usage(SQL_CATALOG_USAGE) != 0) own_catalog_ = Info(SQL_DATABASE_NAME);
    // SQLite has no decimal type: what its NUMERIC columns hold are doubles already.
    exact_decimals_ = Info(SQL_DBMS_NAME) != u"SQLite";
    postgres_ = Info(SQL_DBMS_NAME) == u"PostgreSQL";
  }
  // Runs only for a connection that opened; the handles free themselves either way.
  ~OdbcConnection() { SQLDisconnect(dbc()); }
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  SQLHDBC dbc() const { return dbc_.get(); }
  // True when text goes to the driver as UTF-16, false when as UTF-8.
  bool wide() const { return wide_; }
  // True when values are fetched as UTF-8.
  bool values_in_utf8() const { return values_in_utf8_; }
  // True when DECIMAL and NUMERIC values are read as Decimal, false when as Double.
  bool exact_decimals() const { return exact_decimals_; }
  // True when money comes as PostgreSQL writes it for people (money_form); other servers write
  // it as plain C-locale digits.
  bool postgres() const { return postgres_; }
  const std::optional<MoneyForm>& money_form() const { return money_form_; }
  void set_money_form(MoneyForm form) { money_form_ = form; }
  // The database that catalog questions without a catalog are about; empty when the driver
  // answers them for the connection's own database anyway.
  const std::u16string& own_catalog() const { return own_catalog_; }
  // A text answer of SQLGetInfo; empty when the driver has none.
  std::u16string Info(SQLUSMALLINT what) const {
    char16_t wide_answer[256] = {};
    char narrow_answer[256] = {};
    SQLSMALLINT length = 0;
    if (wide_) {
      if (!SQL_SUCCEEDED(SQLGetInfoW(dbc(), what, wide_answer, sizeof wide_answer, &length))) return {};
      return UpToTerminator(wide_answer, 256);
    }
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc(), what, narrow_answer, sizeof narrow_answer, &length))) return {};
    return Decoded(UpToTerminator(narrow_answer, 256));
  }
  std::u16string Diagnostic(SQLSMALLINT handle_type, SQLHANDLE handle) const {
    return data::Diagnostic(handle_type, handle, wide_);
  }
  // A bit mask answer of SQLGetInfo; 0 when the driver has none.
  SQLUINTEGER Usage(SQLUSMALLINT what) const {
    SQLUINTEGER answer = 0;
    return SQL_SUCCEEDED(SQLGetInfo(dbc(), what, &answer, sizeof answer, nullptr)) ? answer : 0;
  }
  [[noreturn]] void Fail(SQLSMALLINT handle_type, SQLHANDLE handle) const { Throw(Diagnostic(handle_type, handle)); }
  [[noreturn]] void Throw(std::u16string diagnostic) const { ThrowDataError(HideSecret(std::move(diagnostic), secret_)); }

 private:
  std::u16string secret_;
  bool wide_;
  bool values_in_utf8_ = false;
  bool exact_decimals_ = true;
  bool postgres_ = false;
  std::optional<MoneyForm> money_form_;
  std::u16string own_catalog_;
  OdbcHandle env_{SQL_HANDLE_ENV, SQL_NULL_HANDLE};
  OdbcHandle dbc_{SQL_HANDLE_DBC, env_.get()};  // after env_: made from it, freed before it
};

int AdoTypeFromOdbc(SQLSMALLINT odbc_type, bool is_unsigned) {
  switch (odbc_type) {
    case SQL_CHAR: return adChar;
    case SQL_VARCHAR: return adVarChar;
    case SQL_LONGVARCHAR: return adLongVarChar;
    case SQL_WCHAR: return adWChar;
    case SQL_WVARCHAR: return adVarWChar;
    case SQL_WLONGVARCHAR: return adLongVarWChar;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return adNumeric;
    case SQL_SMALLINT: return is_unsigned ? adUnsignedSmallInt : adSmallInt;
    case SQL_INTEGER: return is_unsigned ? adUnsignedInt : adInteger;
    case SQL_REAL: return adSingle;
    case SQL_FLOAT:
    case SQL_DOUBLE: return adDouble;
    case SQL_BIT: return adBoolean;
    case SQL_TINYINT: return is_unsigned ? adUnsignedTinyInt : adTinyInt;
    case SQL_BIGINT: return is_unsigned ? adUnsignedBigInt : adBigInt;
    case SQL_BINARY: return adBinary;
    case SQL_VARBINARY: return adVarBinary;
    case SQL_LONGVARBINARY: return adLongVarBinary;
    case SQL_TYPE_DATE:
    case SQL_DATE: return adDBDate;
    case SQL_TYPE_TIME:
    case SQL_TIME: return adDBTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return adDBTimeStamp;
    case SQL_GUID: return adGUID;
    default: return adVarWChar;
  }
}

// The C locale for the calling thread while it lives.
class CThreadLocale {
 public:
  CThreadLocale() : previous_(uselocale(CLocale())) {}
  ~CThreadLocale() { uselocale(previous_); }
  CThreadLocale(const CThreadLocale&) = delete;
  CThreadLocale& operator=(const CThreadLocale&) = delete;

 private:
  static locale_t CLocale() {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c_locale;
  }
  locale_t previous_;
};

enum class Fetch { Integer, Real, Decimal, Currency, Bit, Date, Time, Text, Binary };

Fetch FetchKind(int type) {
  switch (type) {
    case adSmallInt:
    case adInteger:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adUnsignedBigInt:
    case adBigInt: return Fetch::Integer;
    case adSingle:
    case adDouble: return Fetch::Real;
    case adCurrency: return Fetch::Currency;
    case adNumeric: return Fetch::Decimal;
    case adBoolean: return Fetch::Bit;
    case adDBDate:
    case adDBTimeStamp: return Fetch::Date;
    case adDBTime: return Fetch::Time;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary: return Fetch::Binary;
    default: return Fetch::Text;
  }
}

MoneyForm AskMoneyForm(const std::shared_ptr<OdbcConnection>& connection);

class OdbcRowSource : public RowSource {
 public:
  // Takes over a statement that has run; names replace the first column names (schema rowsets).
  OdbcRowSource(std::shared_ptr<OdbcConnection> connection, SQLHSTMT statement)
      : connection_(std::move(connection)), statement_(statement) {
    SQLSMALLINT count = 0;
    SQLNumResultCols(statement_, &count);
    for (SQLSMALLINT i = 1; i <= count; ++i) {
      SQLSMALLINT odbc_type = 0;
      SQLULEN size = 0;
      ColumnInfo column;
      column.name = connection_->wide() ? DescribeColumn<char16_t>(i, odbc_type, size)
                                        : DescribeColumn<char>(i, odbc_type, size);
      SQLLEN is_unsigned = SQL_FALSE;
      SQLColAttributeW(statement_, i, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &is_unsigned);
      column.type = AdoTypeFromOdbc(odbc_type, is_unsigned == SQL_TRUE);
      // SQLite's driver names a column's declared type over text, which it holds as it was given.
      const Fetch kind = FetchKind(column.type);
      if ((kind == Fetch::Real || kind == Fetch::Decimal) && IsMoneyType(TypeName(i))) column.type = adCurrency;
      column.defined_size = static_cast<long>(std::min<SQLULEN>(size, 0x7FFFFFFF));
      columns_.push_back(std::move(column));
    }
    values_.resize(columns_.size());
    number_texts_.resize(columns_.size());
    unconverted_.resize(columns_.size());
    const bool holds_money =
        std::any_of(columns_.begin(), columns_.end(), [](const ColumnInfo& c) { return c.type == adCurrency; });
    if (holds_money && connection_->postgres() && !connection_->money_form()) {
      connection_->set_money_form(AskMoneyForm(connection_));
    }
    if (columns_.empty() && !SQL_SUCCEEDED(SQLRowCount(statement_, &records_affected_))) records_affected_ = -1;
  }
  ~OdbcRowSource() override { SQLFreeHandle(SQL_HANDLE_STMT, statement_); }

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }

  bool Next() override {
    if (columns_.empty()) return false;
    const SQLRETURN rc = SQLFetch(statement_);
    if (rc == SQL_NO_DATA) return false;
    if (!SQL_SUCCEEDED(rc)) connection_->Fail(SQL_HANDLE_STMT, statement_);
    for (size_t i = 0; i < columns_.size(); ++i) ReadValue(static_cast<SQLUSMALLINT>(i + 1), columns_[i].type, values_[i]);
    return true;
  }

  // A DECIMAL, NUMERIC or money value is converted when it is first read: a value no Decimal
  // or Currency can hold fails only the reading that needs it, never the fetch of its row.
  const core::Variant& Value(size_t column) const override {
    if (unconverted_[column]) {
      values_[column] = Converted(column);
      unconverted_[column] = false;
    }
    return values_[column];
  }

  long RecordsAffected() const override { return static_cast<long>(records_affected_); }

 private:
  static constexpr size_t kChunk = 2048;  // characters of one SQLGetData call

  void Check(SQLRETURN rc) {
    if (!SQL_SUCCEEDED(rc)) connection_->Fail(SQL_HANDLE_STMT, statement_);
  }

  std::u16string TypeName(SQLUSMALLINT column) {
    char16_t name[128] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLColAttributeW(statement_, column, SQL_DESC_TYPE_NAME, name, sizeof name, &length, nullptr))) {
      return {};
    }
    return UpToTerminator(name, 128);
  }

  template <class Char>
  std::u16string DescribeColumn(SQLSMALLINT column, SQLSMALLINT& odbc_type, SQLULEN& size) {
    Char name[512] = {};
    SQLSMALLINT name_length = 0, digits = 0, nullable = 0;
    if constexpr (sizeof(Char) == 1) {
      SQLDescribeCol(statement_, column, reinterpret_cast<SQLCHAR*>(name), 512, &name_length, &odbc_type, &size,
                     &digits, &nullable);
    } else {
      SQLDescribeColW(statement_, column, reinterpret_cast<SQLWCHAR*>(name), 512, &name_length, &odbc_type, &size,
                      &digits, &nullable);
    }
    return Decoded(UpToTerminator(name, 512));
  }

  void ReadValue(SQLUSMALLINT column, int type, core::Variant& out) {
    SQLLEN indicator = 0;
    unconverted_[column - 1] = false;
    switch (FetchKind(type)) {
      case Fetch::Integer: {
        // An unsigned BIGINT (MariaDB's) holds values up to 2^64 - 1, which a signed read refuses or
        // wraps around; its bits come back as the Variant's unsigned subtype.
        SQLBIGINT value = 0;
        Check(SQLGetData(statement_, column, type == adUnsignedBigInt ? SQL_C_UBIGINT : SQL_C_SBIGINT, &value,
                         sizeof value, &indicator));
        if (indicator != SQL_NULL_DATA) out = IntegerVariant(type, value);
        break;
      }
      case Fetch::Decimal:
        if (connection_->exact_decimals()) {
          ReadNumberText(column, true, indicator);
          break;
        }
        [[fallthrough]];
      case Fetch::Real: {
        double value = 0;
        Check(SQLGetData(statement_, column, SQL_C_DOUBLE, &value, sizeof value, &indicator));
        if (indicator != SQL_NULL_DATA) out = RealVariant(type, value);
        break;
      }
      case Fetch::Currency:
        ReadNumberText(column, false, indicator);
        break;
      case Fetch::Bit: {
        unsigned char value = 0;
        Check(SQLGetData(statement_, column, SQL_C_BIT, &value, sizeof value, &indicator));
        if (indicator != SQL_NULL_DATA) out = core::Variant(value != 0);
        break;
      }
      case Fetch::Date: {
        SQL_TIMESTAMP_STRUCT value{};
        Check(SQLGetData(statement_, column, SQL_C_TYPE_TIMESTAMP, &value, sizeof value, &indicator));
        if (indicator != SQL_NULL_DATA) {
          out = core::Variant::Date(SerialFromParts({value.year, value.month, value.day, value.hour, value.minute,
                                                     value.second}));
        }
        break;
      }
      case Fetch::Time: {
        SQL_TIME_STRUCT value{};
        Check(SQLGetData(statement_, column, SQL_C_TYPE_TIME, &value, sizeof value, &indicator));
        if (indicator != SQL_NULL_DATA) out = core::Variant::Date((value.hour * 3600.0 + value.minute * 60.0 + value.second) / 86400.0);
        break;
      }
      case Fetch::Binary:
        ReadBinary(column, out, indicator);
        break;
      case Fetch::Text:
        ReadText(column, out, indicator);
        break;
    }
    if (indicator == SQL_NULL_DATA) out = core::Variant::Null();
  }

  // The whole text in chunks, each but the last full up to its terminator; false for a null.
  template <class Char>
  bool ReadChunks(SQLUSMALLINT column, std::basic_string<Char>& text, SQLLEN& indicator) {
    const SQLSMALLINT c_type = sizeof(Char) == 1 ? SQL_C_CHAR : SQL_C_WCHAR;
    Char chunk[kChunk];
    for (;;) {
      const SQLRETURN rc = SQLGetData(statement_, column, c_type, chunk, sizeof chunk, &indicator);
      if (rc == SQL_NO_DATA) break;
      Check(rc);
      if (indicator == SQL_NULL_DATA) return false;
      const bool whole = indicator != SQL_NO_TOTAL && indicator < static_cast<SQLLEN>(sizeof chunk);
      text.append(chunk, whole ? static_cast<size_t>(indicator) / sizeof(Char) : kChunk - 1);
      if (rc == SQL_SUCCESS) break;
    }
    return true;
  }

  // False for a null.
  bool ReadWholeText(SQLUSMALLINT column, std::u16string& text, SQLLEN& indicator) {
    text.clear();
    if (!connection_->values_in_utf8()) return ReadChunks(column, text, indicator);
    bytes_.clear();
    if (!ReadChunks(column, bytes_, indicator)) return false;
    text = core::Utf8ToUtf16(bytes_);
    return true;
  }

  void ReadText(SQLUSMALLINT column, core::Variant& out, SQLLEN& indicator) {
    if (!ReadWholeText(column, text_, indicator)) return;
    if (out.IsString()) {
      out.GetString().Str().assign(text_);
    } else {
      out = core::Variant(CString(text_));
    }
  }

  // The digits as the server wrote them, which a double would cut to 15, read while the
  // thread's locale is C: a driver that writes the text itself writes it in that locale. Kept
  // for Value to convert. Decimals come as bytes; money as text, since PostgreSQL's holds its
  // currency symbol.
  void ReadNumberText(SQLUSMALLINT column, bool as_bytes, SQLLEN& indicator) {
    auto& text = number_texts_[column - 1];
    const CThreadLocale c_locale;
    if (!as_bytes) {
      unconverted_[column - 1] = ReadWholeText(column, text, indicator);
      return;
    }
    bytes_.clear();
    unconverted_[column - 1] = ReadChunks(column, bytes_, indicator);
    text = core::Utf8ToUtf16(bytes_);
  }

  core::Variant Converted(size_t column) const {
    const auto& text = number_texts_[column];
    const auto& name = columns_[column].name;
    if (columns_[column].type != adCurrency) {
      if (const auto value = core::Decimal::Parse(std::u16string_view(text))) return core::Variant(*value);
      connection_->Throw(u"The column \"" + name + u"\" holds " + text + NoDecimalReason(text));
    }
    const auto plain = connection_->postgres() ? PlainAmount(text, connection_->money_form().value_or(MoneyForm{}))
                                               : std::optional<std::u16string>(text);
    if (!plain) {
      connection_->Throw(u"The column \"" + name + u"\" holds " + text + u", which is not an amount of money.");
    }
    if (const auto units = CurrencyUnits(*plain)) return core::Variant::Currency(*units);
    connection_->Throw(BeyondCurrencyMessage(name, *plain));
  }

  // Servers (PostgreSQL) also hold NaN and infinities in their exact numbers.
  static std::u16string NoDecimalReason(std::u16string_view text) {
    if (text == u"NaN") return u", which is not a number.";
    if (text == u"Infinity" || text == u"-Infinity") return u", which is infinite: the Decimal type holds finite numbers only.";
    return u", which the Decimal type cannot hold: it keeps numbers of up to 28 or 29 significant digits.";
  }

  void ReadBinary(SQLUSMALLINT column, core::Variant& out, SQLLEN& indicator) {
    std::vector<core::Variant> bytes;
    unsigned char chunk[4096];
    for (;;) {
      const SQLRETURN rc = SQLGetData(statement_, column, SQL_C_BINARY, chunk, sizeof chunk, &indicator);
      if (rc == SQL_NO_DATA) break;
      Check(rc);
      if (indicator == SQL_NULL_DATA) return;
      const size_t available = (indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(sizeof chunk))
                                   ? sizeof chunk
                                   : static_cast<size_t>(indicator);
      for (size_t i = 0; i < available; ++i) bytes.emplace_back(static_cast<std::uint8_t>(chunk[i]));
      if (rc == SQL_SUCCESS) break;
    }
    out = core::Variant(core::SafeArray::FromVector(std::move(bytes)));
  }

  std::shared_ptr<OdbcConnection> connection_;
  SQLHSTMT statement_;
  std::vector<ColumnInfo> columns_;
  mutable std::vector<core::Variant> values_;
  std::vector<std::u16string> number_texts_;  // of the columns Value converts
  mutable std::vector<bool> unconverted_;
  std::u16string text_;
  std::string bytes_;
  SQLLEN records_affected_ = -1;
};

// Asked of the server once per connection: its lc_monetary decides the symbol, the digit
// groups, the point and how many digits follow it. The C form when it cannot tell.
MoneyForm AskMoneyForm(const std::shared_ptr<OdbcConnection>& connection) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection->dbc(), &statement))) return {};
  const std::u16string sql = u"SELECT CAST(CAST(1234567.111111 AS money) AS text)";
  const auto narrow = core::Utf16ToUtf8(sql);
  const SQLRETURN rc = connection->wide() ? SQLExecDirectW(statement, Wide(sql), SQL_NTS)
                                          : SQLExecDirect(statement, Bytes(narrow), SQL_NTS);
  if (!SQL_SUCCEEDED(rc)) {
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return {};
  }
  OdbcRowSource sample(connection, statement);
  try {
    if (!sample.Next() || !sample.Value(0).IsString()) return {};
  } catch (const _com_error&) {
    return {};
  }
  return MoneyFormOf(sample.Value(0).GetString().Str()).value_or(MoneyForm{});
}

// A catalog argument of ODBC: null when the restriction is not given.
struct CatalogArgument {
  std::u16string text;
  bool given = false;
  std::string utf8 = core::Utf16ToUtf8(text);
  SQLWCHAR* Pointer() { return given ? Wide(text) : nullptr; }
  SQLCHAR* NarrowPointer() { return given ? Bytes(utf8) : nullptr; }
  SQLSMALLINT Length() const { return given ? SQL_NTS : 0; }
};

CatalogArgument Restriction(const std::vector<core::Variant>& restrictions, size_t index) {
  if (index >= restrictions.size() || !restrictions[index].IsString() || restrictions[index].GetString().IsEmpty()) {
    return {};
  }
  return {restrictions[index].GetString().Str(), true};
}

CatalogArgument Given(std::u16string text) { return {std::move(text), true}; }

core::Variant RuleText(const core::Variant& rule) {
  if (!rule.IsIntegral()) return core::Variant::Null();
  switch (rule.Int()) {
    case SQL_CASCADE: return core::Variant(u"CASCADE");
    case SQL_SET_NULL: return core::Variant(u"SET NULL");
    case SQL_SET_DEFAULT: return core::Variant(u"SET DEFAULT");
    default: return core::Variant(u"NO ACTION");
  }
}

class OdbcSession : public ProviderSession {
 public:
  explicit OdbcSession(std::shared_ptr<OdbcConnection> connection) : connection_(std::move(connection)) {}

  std::unique_ptr<RowSource> Execute(const std::u16string& sql) override {
    SQLHSTMT statement = NewStatement();
    const auto narrow = connection_->wide() ? std::string() : core::Utf16ToUtf8(sql);
    const SQLRETURN rc = connection_->wide() ? SQLExecDirectW(statement, Wide(sql), SQL_NTS)
                                             : SQLExecDirect(statement, Bytes(narrow), SQL_NTS);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) FailAndFree(statement);
    return std::make_unique<OdbcRowSource>(connection_, statement);
  }

  // Prepared first, so that the driver counts the markers: one left without a value would
  // otherwise reach the server unbound.
  std::unique_ptr<RowSource> ExecuteWithParameters(const std::u16string& sql,
                                                   std::span<const Parameter> parameters) override {
    if (parameters.empty()) return Execute(sql);
    OdbcParameters values(parameters, connection_->values_in_utf8(), connection_->Info(SQL_DBMS_NAME) == u"SQLite");
    SQLHSTMT statement = NewStatement();
    const auto narrow = connection_->wide() ? std::string() : core::Utf16ToUtf8(sql);
    SQLRETURN rc = connection_->wide() ? SQLPrepareW(statement, Wide(sql), SQL_NTS)
                                       : SQLPrepare(statement, Bytes(narrow), SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) FailAndFree(statement);
    SQLSMALLINT markers = 0;
    if (SQL_SUCCEEDED(SQLNumParams(statement, &markers)) && static_cast<size_t>(markers) != values.Count()) {
      SQLFreeHandle(SQL_HANDLE_STMT, statement);
      ThrowDataError(kErrParameter, MarkerCountMismatch(static_cast<size_t>(markers), values.Count()));
    }
    rc = values.Bind(statement);
    if (SQL_SUCCEEDED(rc)) rc = SQLExecute(statement);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) FailAndFree(statement);
    SQLFreeStmt(statement, SQL_RESET_PARAMS);  // the values die here; the rows do not need them
    return std::make_unique<OdbcRowSource>(connection_, statement);
  }

  // Tables of every schema by their bare names, as a catalog shows them.
  std::vector<CatalogTable> CatalogTables() override {
    std::vector<CatalogTable> tables;
    table_schemas_.clear();
    auto rows = Tables({});
    while (rows->Next()) {
      const auto& name = rows->Value(2);
      if (!name.IsString()) continue;
      const auto& schema = rows->Value(1);
      const auto& type = rows->Value(3);
      table_schemas_[name.GetString().Str()] = schema.IsString() ? schema.GetString().Str() : std::u16string();
      tables.push_back({name.GetString().Str(), type.IsString() ? type.GetString().Str() : std::u16string()});
    }
    return tables;
  }

  // A driver may look only in its search path without a schema: the listed one is given.
  std::vector<ColumnInfo> CatalogColumns(const std::u16string& table) override {
    const auto found = table_schemas_.find(table);
    const auto schema = found == table_schemas_.end() || found->second.empty() ? core::Variant()
                                                                                : core::Variant(CString(found->second));
    auto rows = ColumnsOf({core::Variant(), schema, core::Variant(CString(table))});
    std::vector<ColumnInfo> columns;
    while (rows->Next()) {
      if (!rows->Value(3).IsString()) continue;
      columns.push_back({rows->Value(3).GetString().Str(), static_cast<int>(rows->Value(5).Int()),
                         rows->Value(6).IsIntegral() ? static_cast<long>(rows->Value(6).Int()) : 0});
    }
    return columns;
  }

  ServerInfo Server() override {
    const auto quote = connection_->Info(SQL_IDENTIFIER_QUOTE_CHAR);
    return {connection_->Info(SQL_DBMS_NAME), quote == u" " ? std::u16string() : quote,
            connection_->Info(SQL_SEARCH_PATTERN_ESCAPE)};
  }

  std::unique_ptr<RowSource> OpenSchema(int schema, const std::vector<core::Variant>& restrictions) override {
    switch (schema) {
      case adSchemaTables: return Tables(restrictions);
      case adSchemaColumns: return ColumnsOf(restrictions);
      case adSchemaForeignKeys: return ForeignKeys(restrictions);
      case adSchemaCatalogs: return Catalogs();
      default:
        ThrowDataError(kErrSchemaNotSupported, u"Object or provider is not capable of performing requested operation.");
    }
  }

 private:
  SQLHSTMT NewStatement() {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection_->dbc(), &statement))) {
      connection_->Fail(SQL_HANDLE_DBC, connection_->dbc());
    }
    return statement;
  }

  [[noreturn]] void FailAndFree(SQLHSTMT statement) {
    const auto text = connection_->Diagnostic(SQL_HANDLE_STMT, statement);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    connection_->Throw(text);
  }

  // Runs a catalog function on a fresh statement (some drivers need one per call).
  template <class Call>
  std::unique_ptr<RowSource> Catalog(Call call) {
    SQLHSTMT statement = NewStatement();
    if (!SQL_SUCCEEDED(call(statement))) FailAndFree(statement);
    return std::make_unique<OdbcRowSource>(connection_, statement);
  }

  // The catalog a listing asks for: the given one, else the connection's own database where the
  // driver would answer for all of them.
  CatalogArgument CatalogRestriction(const std::vector<core::Variant>& restrictions) const {
    CatalogArgument catalog = Restriction(restrictions, 0);
    if (catalog.given || connection_->own_catalog().empty()) return catalog;
    return Given(connection_->own_catalog());
  }

  std::unique_ptr<RowSource> Tables(const std::vector<core::Variant>& restrictions) {
    auto catalog = CatalogRestriction(restrictions), schema = Restriction(restrictions, 1);
    auto table = Restriction(restrictions, 2), type = Restriction(restrictions, 3);
    auto rows = TablesOf(catalog, schema, table, type);
    auto rowset = NewTablesRowset();
    while (rows->Next()) {
      rowset->AddRow({rows->Value(0), rows->Value(1), rows->Value(2), rows->Value(3), rows->Value(4)});
    }
    return rowset;
  }

  std::unique_ptr<RowSource> ColumnsOf(const std::vector<core::Variant>& restrictions) {
    auto catalog = CatalogRestriction(restrictions), schema = Restriction(restrictions, 1);
    auto table = Restriction(restrictions, 2), column = Restriction(restrictions, 3);
    auto rows = Catalog([&](SQLHSTMT statement) {
      if (!connection_->wide()) {
        return SQLColumns(statement, catalog.NarrowPointer(), catalog.Length(), schema.NarrowPointer(),
                          schema.Length(), table.NarrowPointer(), table.Length(), column.NarrowPointer(),
                          column.Length());
      }
      return SQLColumnsW(statement, catalog.Pointer(), catalog.Length(), schema.Pointer(), schema.Length(),
                         table.Pointer(), table.Length(), column.Pointer(), column.Length());
    });
    auto rowset = NewColumnsRowset();
    while (rows->Next()) {
      const auto& odbc_type = rows->Value(4);
      const int type = odbc_type.IsIntegral() ? AdoTypeFromOdbc(static_cast<SQLSMALLINT>(odbc_type.Int()), false) : adVarWChar;
      const auto& size = rows->Value(6);
      rowset->AddRow({rows->Value(0), rows->Value(1), rows->Value(2), rows->Value(3),
                      rows->Value(16).IsIntegral() ? core::Variant(static_cast<int>(rows->Value(16).Int())) : core::Variant::Null(),
                      core::Variant(static_cast<std::int16_t>(type)),
                      size.IsIntegral() ? core::Variant(static_cast<int>(size.Int())) : core::Variant::Null()});
    }
    return rowset;
  }

  std::unique_ptr<RowSource> ForeignKeys(const std::vector<core::Variant>& restrictions) {
    CatalogArgument args[6];
    for (size_t i = 0; i < 6; ++i) args[i] = Restriction(restrictions, i);
    auto rows = Catalog([&](SQLHSTMT statement) {
      if (!connection_->wide()) {
        return SQLForeignKeys(statement, args[0].NarrowPointer(), args[0].Length(), args[1].NarrowPointer(),
                              args[1].Length(), args[2].NarrowPointer(), args[2].Length(), args[3].NarrowPointer(),
                              args[3].Length(), args[4].NarrowPointer(), args[4].Length(), args[5].NarrowPointer(),
                              args[5].Length());
      }
      return SQLForeignKeysW(statement, args[0].Pointer(), args[0].Length(), args[1].Pointer(), args[1].Length(),
                             args[2].Pointer(), args[2].Length(), args[3].Pointer(), args[3].Length(),
                             args[4].Pointer(), args[4].Length(), args[5].Pointer(), args[5].Length());
    });
    auto rowset = NewForeignKeysRowset();
    while (rows->Next()) {
      const auto& sequence = rows->Value(8);
      rowset->AddRow({rows->Value(0), rows->Value(1), rows->Value(2), rows->Value(3), rows->Value(4), rows->Value(5),
                      rows->Value(6), rows->Value(7),
                      sequence.IsIntegral() ? core::Variant(static_cast<int>(sequence.Int())) : core::Variant::Null(),
                      RuleText(rows->Value(9)), RuleText(rows->Value(10)), rows->Value(12), rows->Value(11)});
    }
    return rowset;
  }

  std::unique_ptr<RowSource> TablesOf(CatalogArgument& catalog, CatalogArgument& schema, CatalogArgument& table,
                                      CatalogArgument& type) {
    return Catalog([&](SQLHSTMT statement) {
      if (!connection_->wide()) {
        return SQLTables(statement, catalog.NarrowPointer(), catalog.Length(), schema.NarrowPointer(), schema.Length(),
                         table.NarrowPointer(), table.Length(), type.NarrowPointer(), type.Length());
      }
      return SQLTablesW(statement, catalog.Pointer(), catalog.Length(), schema.Pointer(), schema.Length(),
                        table.Pointer(), table.Length(), type.Pointer(), type.Length());
    });
  }

  std::unique_ptr<RowSource> Catalogs() {
    auto all = Given(u"%"), none = Given(u""), any_type = CatalogArgument{};
    auto rows = TablesOf(all, none, none, any_type);
    auto rowset = NewCatalogsRowset();
    while (rows->Next()) rowset->AddRow({rows->Value(0), core::Variant::Null()});
    return rowset;
  }

  std::shared_ptr<OdbcConnection> connection_;
  std::map<std::u16string, std::u16string> table_schemas_;
};

std::u16string StripBraces(std::u16string_view text) {
  text = TrimBlanks(text);
  if (text.size() >= 2 && text.front() == u'{' && text.back() == u'}') text = text.substr(1, text.size() - 2);
  return std::u16string(text);
}

// The driver a DSN names, from the ODBC configuration.
std::u16string DriverOfDsn(const std::u16string& dsn) {
  char driver[512] = {};
  SQLGetPrivateProfileString(CString(dsn).ToUtf8().c_str(), "Driver", "", driver, sizeof driver, "odbc.ini");
  return Utf16(driver);
}

// The driver a connection string names, or the one its data source names.
std::u16string DriverOf(const ConnectionString& odbc) {
  return odbc.Has(u"Driver") ? StripBraces(odbc.GetOr(u"Driver")) : DriverOfDsn(odbc.GetOr(u"DSN"));
}

bool IsSqlite3Driver(const std::u16string& driver) {
  return ToLowerAscii(driver).find(u"sqlite3") != std::u16string::npos;
}

bool DriverNameHolds(const std::u16string& driver, std::u16string_view word) {
  return ToLowerAscii(driver).find(word) != std::u16string::npos;
}

// PostgreSQL's and MariaDB's drivers read a whole result into memory when it runs; a
// "select * from" of a fact table would load it all. Rows come in batches instead.
void AskForBatches(const std::u16string& driver, ConnectionString& odbc) {
  if ((DriverNameHolds(driver, u"postgres") || DriverNameHolds(driver, u"psqlodbc")) && !odbc.Has(u"UseDeclareFetch")) {
    odbc.Set(u"UseDeclareFetch", u"1");
    if (!odbc.Has(u"Fetch")) odbc.Set(u"Fetch", u"1000");
  }
  if ((DriverNameHolds(driver, u"mariadb") || DriverNameHolds(driver, u"mysql")) && !odbc.Has(u"NO_CACHE")) {
    odbc.Set(u"NO_CACHE", u"1");
  }
}

std::unique_ptr<ProviderSession> Connect(const ConnectionString& odbc) {
  const auto text = OdbcConnectionText(odbc);
  auto connection = std::make_shared<OdbcConnection>(text, odbc.GetOr(u"PWD"), DriverTakesUtf16(DriverOf(odbc)));
  return std::make_unique<OdbcSession>(std::move(connection));
}

// The name of an installed ODBC driver whose name holds the word, or empty.
std::u16string FindInstalledDriver(std::u16string_view word) {
  char names[8192] = {};
  WORD length = 0;
  SQLGetInstalledDrivers(names, sizeof names, &length);
  for (const char* name = names; *name; name += std::strlen(name) + 1) {
    const auto text = Utf16(name);
    if (ToLowerAscii(text).find(word) != std::u16string::npos) return text;
  }
  return {};
}

// A value already in ODBC's braces ("{SQLite3 ODBC Driver}"): every "}" inside doubled, so
// the value cannot close early and smuggle in further keys ("{x};DSN={y}" is not one).
bool IsBracedValue(std::u16string_view value) {
  if (value.size() < 2 || value.front() != u'{' || value.back() != u'}') return false;
  const auto inside = value.substr(1, value.size() - 2);
  for (size_t pos = 0; pos < inside.size(); ++pos) {
    if (inside[pos] != u'}') continue;
    if (pos + 1 == inside.size() || inside[pos + 1] != u'}') return false;
    ++pos;
  }
  return true;
}

}  // namespace

std::u16string OdbcConnectionText(const ConnectionString& settings) {
  std::u16string text;
  for (const auto& [key, value] : settings.Items()) {
    text += key;
    text += u'=';
    const bool braces = !IsBracedValue(value) && (value.find_first_of(u";{}") != std::u16string::npos ||
                                                  (!value.empty() && (value.front() == u' ' || value.back() == u' ')));
    if (braces) {
      text += u'{';
      for (char16_t ch : value) {
        text += ch;
        if (ch == u'}') text += u'}';
      }
      text += u'}';
    } else {
      text += value;
    }
    text += u';';
  }
  return text;
}

ConnectionString OdbcSettings(const ConnectionString& settings, const std::u16string& user,
                              const std::u16string& password) {
  ConnectionString odbc;
  // ADO's keys that are not ODBC's: the bridge's own and the generic OLE DB spellings.
  for (const auto& [key, value] : settings.Items()) {
    const auto lower = ToLowerAscii(key);
    if (lower == u"provider" || lower == u"persist security info" || lower == u"extended properties") continue;
    if (lower == u"data source") {
      odbc.Set(u"DSN", value);
    } else if (lower == u"user id") {
      odbc.Set(u"UID", value);
    } else if (lower == u"password") {
      odbc.Set(u"PWD", value);
    } else if (lower == u"initial catalog") {
      odbc.Set(u"DATABASE", value);
    } else {
      odbc.Set(key, value);
    }
  }
  // The bridge also takes a whole ODBC string in Extended Properties.
  if (auto extended = settings.Get(u"Extended Properties")) {
    const auto nested = ConnectionString::Parse(*extended);
    for (const auto& [key, value] : nested.Items()) odbc.Set(key, value);
  }
  if (!user.empty()) odbc.Set(u"UID", user);
  if (!password.empty()) odbc.Set(u"PWD", password);
  const auto driver = DriverOf(odbc);
  // SQLite enforces foreign keys only when asked to.
  if (IsSqlite3Driver(driver) && !odbc.Has(u"FKSupport")) odbc.Set(u"FKSupport", u"1");
  AskForBatches(driver, odbc);
  return odbc;
}

ConnectionString SqlServerOdbcSettings(const ConnectionString& settings, const std::u16string& user,
                                       const std::u16string& password) {
  ConnectionString odbc;
  odbc.Set(u"Driver", u"FreeTDS");
  auto server = settings.GetAny({u"Server", u"Data Source", u"Address", u"Addr"});
  const size_t comma = server.find(u',');
  if (comma != std::u16string::npos) {
    odbc.Set(u"Server", TrimBlanks(std::u16string_view(server).substr(0, comma)));
    odbc.Set(u"Port", TrimBlanks(std::u16string_view(server).substr(comma + 1)));
  } else {
    odbc.Set(u"Server", server);
  }
  const auto database = settings.GetAny({u"Database", u"Initial Catalog"});
  if (!database.empty()) odbc.Set(u"Database", database);
  const auto uid = user.empty() ? settings.GetAny({u"User Id", u"UID", u"User"}) : user;
  const auto pwd = password.empty() ? settings.GetAny({u"Password", u"PWD"}) : password;
  if (!uid.empty()) odbc.Set(u"UID", uid);
  if (!pwd.empty()) odbc.Set(u"PWD", pwd);
  const auto trusted = ToLowerAscii(settings.GetAny({u"Trusted_Connection", u"Integrated Security"}));
  if (trusted == u"yes" || trusted == u"sspi" || trusted == u"true") odbc.Set(u"Trusted_Connection", u"Yes");
  return odbc;
}

std::unique_ptr<ProviderSession> OpenOdbcSession(const ConnectionString& settings, const std::u16string& user,
                                                 const std::u16string& password) {
  return Connect(OdbcSettings(settings, user, password));
}

std::unique_ptr<ProviderSession> OpenSqlServerSession(const ConnectionString& settings, const std::u16string& user,
                                                      const std::u16string& password) {
  return Connect(SqlServerOdbcSettings(settings, user, password));
}

std::unique_ptr<ProviderSession> OpenOracleSession(const ConnectionString& settings, const std::u16string& user,
                                                   const std::u16string& password) {
  const auto driver = FindInstalledDriver(u"oracle");
  if (driver.empty()) ThrowDataError(kErrProviderNotFound, kProviderNotFound);
  ConnectionString odbc;
  odbc.Set(u"Driver", driver);
  odbc.Set(u"DBQ", settings.GetOr(u"Data Source"));
  const auto uid = user.empty() ? settings.GetAny({u"User Id", u"UID"}) : user;
  const auto pwd = password.empty() ? settings.GetAny({u"Password", u"PWD"}) : password;
  if (!uid.empty()) odbc.Set(u"UID", uid);
  if (!pwd.empty()) odbc.Set(u"PWD", pwd);
  return Connect(odbc);
}

}  // namespace pelmaris::data

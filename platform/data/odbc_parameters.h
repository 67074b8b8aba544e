#pragma once
// Values bound to the "?" markers of an ODBC statement.
#include <sql.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/data/parameter.h"

namespace pelmaris::data {

class OdbcParameters {
 public:
  // Text goes as UTF-8 or as UTF-16, as the connection speaks to its driver. A database that
  // keeps dates as text (SQLite) gets them in the form its own date functions write, which
  // its driver's timestamps are not. Throws a data error naming the first value that has no
  // SQL form (an object, an array, an invalid date).
  OdbcParameters(std::span<const Parameter> parameters, bool text_in_utf8, bool dates_as_text);
  OdbcParameters(const OdbcParameters&) = delete;
  OdbcParameters& operator=(const OdbcParameters&) = delete;

  size_t Count() const { return values_.size(); }
  // Binds every value to its marker; the first failure's code. The driver reads the values
  // when the statement runs: this object must live until then.
  SQLRETURN Bind(SQLHSTMT statement);

 private:
  struct Value {
    SQLSMALLINT c_type = 0;
    SQLSMALLINT sql_type = 0;
    SQLULEN column_size = 0;
    SQLSMALLINT digits = 0;
    SQLLEN indicator = 0;  // bytes of a text; SQL_NULL_DATA for a null
    SQLINTEGER integer = 0;
    SQLBIGINT big_integer = 0;
    unsigned char bit = 0;
    double real = 0;
    SQL_TIMESTAMP_STRUCT timestamp{};
    SQL_DATE_STRUCT date{};
    SQL_TIME_STRUCT time{};
    std::string narrow;
    std::u16string wide;
    SQLPOINTER Buffer();
    SQLLEN BufferLength() const;
  };

  Value Convert(const Parameter& parameter, size_t index) const;
  void SetText(Value& value, const std::u16string& text) const;
  static void SetBytes(Value& value, SQLSMALLINT sql_type, std::string bytes);
  static void SetDecimal(Value& value, const core::Decimal& decimal);
  void SetDate(Value& value, const Parameter& parameter, size_t index) const;

  bool text_in_utf8_;
  bool dates_as_text_;
  std::vector<Value> values_;  // never grows after Bind: the driver holds pointers into it
};

// The error text for a statement whose markers and values differ in number.
std::u16string MarkerCountMismatch(size_t markers, size_t values);

}  // namespace pelmaris::data

#include "platform/data/sqlite_engine.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/data/ado_types.h"
#include "platform/data/connection_string.h"
#include "platform/core/ole_date_time.h"
#include "platform/data/data_error.h"
#include "platform/data/jet_sql.h"
#include "platform/data/number_text.h"
#include "platform/data/ole_date.h"
#include "platform/data/text_table.h"

namespace pelmaris::data {
namespace {

using StatementPtr = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

struct DeclaredType {
  int type;
  std::u16string_view name;
};

// Declared column types carry the ADO type through the database and back. Same names both
// ways; the first entry of a type is the one written.
constexpr DeclaredType kDeclaredTypes[] = {
    {adVarWChar, u"TEXT"},        {adLongVarWChar, u"MEMO"},  {adDouble, u"DOUBLE"},
    {adSingle, u"SINGLE"},        {adInteger, u"LONG"},        {adSmallInt, u"SHORT"},
    {adUnsignedTinyInt, u"BYTE"}, {adCurrency, u"CURRENCY"},   {adDate, u"DATETIME"},
    {adBoolean, u"BIT"},          {adBigInt, u"BIGINT"},       {adNumeric, u"NUMERIC"},
};

std::u16string DeclaredName(int type) {
  for (const auto& entry : kDeclaredTypes) {
    if (entry.type == type) return std::u16string(entry.name);
  }
  return u"TEXT";
}

int TypeFromDeclared(const char16_t* declared) {
  if (!declared) return 0;
  const std::u16string upper = [&] {
    std::u16string text(declared);
    for (auto& ch : text) ch = (ch >= u'a' && ch <= u'z') ? ch - 32 : ch;
    return text;
  }();
  for (const auto& entry : kDeclaredTypes) {
    if (entry.name == upper) return entry.type;
  }
  return 0;
}

bool IsDateType(int type) { return type == adDate || type == adDBDate || type == adDBTimeStamp || type == adDBTime; }

// "YYYY-MM-DD HH:MM:SS" exactly: how a computed column shows it holds a date.
std::optional<DateParts> ParseIsoDate(const char16_t* text, int length) {
  if (length != 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u' ') return std::nullopt;
  return ParseDateText(std::u16string_view(text, 19));
}

[[noreturn]] void ThrowSqliteError(sqlite3* db) {
  ThrowDataError(static_cast<const char16_t*>(sqlite3_errmsg16(db)));
}

// DATESERIAL(year, month, day): months and days roll over as in VBScript.
void DateSerialFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(context);
  }
  DateParts parts;
  parts.year = sqlite3_value_int(argv[0]);
  parts.month = sqlite3_value_int(argv[1]);
  parts.day = sqlite3_value_int(argv[2]);
  const auto normal = PartsFromSerial(SerialFromParts(parts));
  if (normal.year < 100 || normal.year > 9999) {
    return sqlite3_result_error(context, "DATESERIAL: the date is out of range", -1);
  }
  const auto text = FormatIsoDate(normal);
  sqlite3_result_text16(context, text.data(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
}

// YEAR, MONTH and DAY of an ISO date text; argument 0, 1 or 2 picks the part.
void DatePartFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(argv[0]));
  const auto parts = ParseDateText(text ? text : u"");
  if (!parts) return sqlite3_result_error(context, "Data type mismatch in criteria expression.", -1);
  const int which = static_cast<int>(reinterpret_cast<intptr_t>(sqlite3_user_data(context)));
  sqlite3_result_int(context, which == 0 ? parts->year : which == 1 ? parts->month : parts->day);
}

void CaseFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  const bool upper = sqlite3_user_data(context) != nullptr;
  std::u16string text(static_cast<const char16_t*>(sqlite3_value_text16(argv[0])));
  for (auto& ch : text) {
    if (upper && ch >= u'a' && ch <= u'z') ch -= 32;
    if (!upper && ch >= u'A' && ch <= u'Z') ch += 32;
  }
  sqlite3_result_text16(context, text.data(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
}

std::u16string_view TextArgument(sqlite3_value* value) {
  const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(value));
  return text ? std::u16string_view(text, sqlite3_value_bytes16(value) / 2) : std::u16string_view();
}

void ResultText(sqlite3_context* context, std::u16string_view text) {
  sqlite3_result_text16(context, text.data(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
}

bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  }
  return false;
}

// a & b & ...: Null reads as an empty text; only all-Null operands give Null.
void ConcatFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  std::u16string text;
  bool any = false;
  for (int i = 0; i < argc; ++i) {
    switch (sqlite3_value_type(argv[i])) {
      case SQLITE_NULL: continue;
      case SQLITE_FLOAT: {
        for (char ch : NumberText(sqlite3_value_double(argv[i]))) text += static_cast<char16_t>(ch);
        break;
      }
      default: text += TextArgument(argv[i]);
    }
    any = true;
  }
  if (!any) return sqlite3_result_null(context);
  ResultText(context, text);
}

void LikeFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(context);
  sqlite3_result_int(context, JetLikeMatches(TextArgument(argv[0]), TextArgument(argv[1])) ? 1 : 0);
}

// LEFT(text, n), RIGHT(text, n), MID(text, start[, n]) with Jet's 1-based start.
void SliceFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(context);
  const auto text = TextArgument(argv[0]);
  const char which = *static_cast<const char*>(sqlite3_user_data(context));
  const auto first = sqlite3_value_int64(argv[1]);
  const auto count = which == 'M' ? (argc > 2 ? sqlite3_value_int64(argv[2]) : static_cast<long long>(text.size())) : first;
  if (count < 0 || (which == 'M' && first < 1)) {
    return sqlite3_result_error(context, "Invalid procedure call or argument", -1);
  }
  const size_t length = std::min<size_t>(static_cast<size_t>(count), text.size());
  if (which == 'L') return ResultText(context, text.substr(0, length));
  if (which == 'R') return ResultText(context, text.substr(text.size() - length));
  const size_t start = std::min<size_t>(static_cast<size_t>(first - 1), text.size());
  ResultText(context, text.substr(start, std::min(length, text.size() - start)));
}

void LenFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  sqlite3_result_int64(context, static_cast<long long>(TextArgument(argv[0]).size()));
}

// 1 and 0 like the engine's TRUE and FALSE, so that IsNull(x) = True holds.
void IsNullFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  sqlite3_result_int(context, sqlite3_value_type(argv[0]) == SQLITE_NULL ? 1 : 0);
}

// NOW() and DATE(): the current local time, or today at midnight. DATE takes no argument in
// Jet, so a date literal written as DATE('...') fails as it does there.
void NowFunction(sqlite3_context* context, int argc, sqlite3_value**) {
  const bool date_only = sqlite3_user_data(context) != nullptr;
  if (date_only && argc != 0) {
    return sqlite3_result_error(context, "Wrong number of arguments used with function in query expression 'DATE'.", -1);
  }
  const COleDateTime now = COleDateTime::GetCurrentTime();
  DateParts parts{now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0};
  if (!date_only) {
    parts.hour = now.GetHour();
    parts.minute = now.GetMinute();
    parts.second = now.GetSecond();
  }
  ResultText(context, FormatIsoDate(parts));
}

void RegisterJetFunctions(sqlite3* db) {
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  static char slice_kinds[] = "LRM";
  static int date_only = 1;
  char* const left = &slice_kinds[0];
  char* const right = &slice_kinds[1];
  char* const mid = &slice_kinds[2];
  sqlite3_create_function(db, "JETCONCAT", -1, kFlags, nullptr, ConcatFunction, nullptr, nullptr);
  sqlite3_create_function(db, "LIKE", 2, kFlags, nullptr, LikeFunction, nullptr, nullptr);
  sqlite3_create_function(db, "JETLEFT", 2, kFlags, left, SliceFunction, nullptr, nullptr);
  sqlite3_create_function(db, "JETRIGHT", 2, kFlags, right, SliceFunction, nullptr, nullptr);
  sqlite3_create_function(db, "MID", 2, kFlags, mid, SliceFunction, nullptr, nullptr);
  sqlite3_create_function(db, "MID", 3, kFlags, mid, SliceFunction, nullptr, nullptr);
  sqlite3_create_function(db, "LEN", 1, kFlags, nullptr, LenFunction, nullptr, nullptr);
  sqlite3_create_function(db, "JETISNULL", 1, kFlags, nullptr, IsNullFunction, nullptr, nullptr);
  sqlite3_create_function(db, "NOW", 0, SQLITE_UTF8, nullptr, NowFunction, nullptr, nullptr);
  sqlite3_create_function(db, "DATE", -1, SQLITE_UTF8, &date_only, NowFunction, nullptr, nullptr);
  sqlite3_create_function(db, "DATESERIAL", 3, kFlags, nullptr, DateSerialFunction, nullptr, nullptr);
  sqlite3_create_function(db, "YEAR", 1, kFlags, reinterpret_cast<void*>(0), DatePartFunction, nullptr, nullptr);
  sqlite3_create_function(db, "MONTH", 1, kFlags, reinterpret_cast<void*>(1), DatePartFunction, nullptr, nullptr);
  sqlite3_create_function(db, "DAY", 1, kFlags, reinterpret_cast<void*>(2), DatePartFunction, nullptr, nullptr);
  sqlite3_create_function(db, "UCASE", 1, kFlags, reinterpret_cast<void*>(1), CaseFunction, nullptr, nullptr);
  sqlite3_create_function(db, "LCASE", 1, kFlags, nullptr, CaseFunction, nullptr, nullptr);
}

// One statement per call, as Jet runs them: a second one is refused, never silently dropped.
// Blanks and comments after the first are no statement.
bool StatementFollows(sqlite3* db, const std::u16string& sql, const void* tail) {
  const auto* rest = static_cast<const char16_t*>(tail);
  const auto rest_bytes = static_cast<int>((sql.data() + sql.size() - rest) * 2);
  sqlite3_stmt* next = nullptr;
  const int rc = sqlite3_prepare16_v2(db, rest, rest_bytes, &next, nullptr);
  sqlite3_finalize(next);
  return rc != SQLITE_OK || next != nullptr;
}

// A whole amount as an integer, which keeps every digit; SQLite's numbers with a fraction are
// doubles, whatever form they are given in.
void BindCurrency(sqlite3_stmt* statement, int index, std::int64_t scaled) {
  if (scaled % 10000 == 0) {
    sqlite3_bind_int64(statement, index, scaled / 10000);
  } else {
    sqlite3_bind_double(statement, index, static_cast<double>(scaled) / 10000.0);
  }
}

void BindValue(sqlite3_stmt* statement, int index, const core::Variant& value) {
  using core::VarType;
  switch (value.Type()) {
    case VarType::Empty:
    case VarType::Null: sqlite3_bind_null(statement, index); return;
    case VarType::String: {
      const auto& text = value.GetString().Str();
      sqlite3_bind_text16(statement, index, text.data(), static_cast<int>(text.size() * 2), SQLITE_STATIC);
      return;
    }
    case VarType::Date: {
      const auto text = FormatIsoDate(PartsFromSerial(value.GetDate()));
      sqlite3_bind_text16(statement, index, text.data(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
      return;
    }
    case VarType::R4:
    case VarType::R8: sqlite3_bind_double(statement, index, value.GetR8()); return;
    case VarType::Currency: BindCurrency(statement, index, value.GetCurrency()); return;
    case VarType::Decimal: sqlite3_bind_double(statement, index, value.GetDecimal().ToDouble()); return;
    default:
      if (value.IsIntegral()) {
        sqlite3_bind_int64(statement, index, value.Int());
      } else {
        sqlite3_bind_null(statement, index);
      }
  }
}

class SqliteRowSource : public RowSource {
 public:
  // Owns the statement from here on, also when the first step fails.
  SqliteRowSource(std::shared_ptr<sqlite3> db, sqlite3_stmt* statement)
      : db_(std::move(db)), statement_(statement, sqlite3_finalize) {
    const int count = sqlite3_column_count(statement_.get());
    // The first row is fetched now: a computed column shows its type only through a value.
    Step();
    for (int i = 0; i < count; ++i) {
      ColumnInfo column;
      column.name = static_cast<const char16_t*>(sqlite3_column_name16(statement_.get(), i));
      column.type = TypeFromDeclared(static_cast<const char16_t*>(sqlite3_column_decltype16(statement_.get(), i)));
      if (column.type == 0) column.type = has_row_ ? TypeOfValue(i) : adVarWChar;
      if (column.type == adVarWChar) column.defined_size = 255;
      columns_.push_back(std::move(column));
    }
    values_.resize(count);
  }
  const std::vector<ColumnInfo>& Columns() const override { return columns_; }

  bool Next() override {
    if (first_) {
      first_ = false;
    } else {
      Step();
    }
    if (!has_row_) return false;
    for (size_t i = 0; i < columns_.size(); ++i) ReadValue(static_cast<int>(i), columns_[i].type, values_[i]);
    return true;
  }

  const core::Variant& Value(size_t column) const override { return values_[column]; }

 private:
  void Step() {
    if (done_) {
      has_row_ = false;
      return;
    }
    const int rc = sqlite3_step(statement_.get());
    has_row_ = rc == SQLITE_ROW;
    if (rc == SQLITE_DONE) done_ = true;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) ThrowSqliteError(db_.get());
  }

  int TypeOfValue(int i) {
    switch (sqlite3_column_type(statement_.get(), i)) {
      case SQLITE_INTEGER: {
        const auto value = sqlite3_column_int64(statement_.get(), i);
        return value >= INT32_MIN && value <= INT32_MAX ? adInteger : adBigInt;
      }
      case SQLITE_FLOAT: return adDouble;
      case SQLITE_TEXT: {
        const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement_.get(), i));
        return ParseIsoDate(text, sqlite3_column_bytes16(statement_.get(), i) / 2) ? adDate : adVarWChar;
      }
      default: return adVarWChar;
    }
  }

  void ReadValue(int i, int type, core::Variant& out) {
    const int storage = sqlite3_column_type(statement_.get(), i);
    if (storage == SQLITE_NULL) {
      out = core::Variant::Null();
      return;
    }
    if (IsDateType(type)) {
      if (storage == SQLITE_TEXT) {
        const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement_.get(), i));
        const auto parts = ParseDateText(std::u16string_view(text, sqlite3_column_bytes16(statement_.get(), i) / 2));
        out = parts ? core::Variant::Date(SerialFromParts(*parts)) : core::Variant::Null();
      } else {
        out = core::Variant::Date(sqlite3_column_double(statement_.get(), i));
      }
      return;
    }
    if (storage == SQLITE_INTEGER) {
      out = IntegerVariant(type == adVarWChar ? adInteger : type, sqlite3_column_int64(statement_.get(), i));
    } else if (storage == SQLITE_FLOAT) {
      out = RealVariant(type == adVarWChar ? adDouble : type, sqlite3_column_double(statement_.get(), i));
    } else if ((type == adVarWChar || type == adLongVarWChar) && ReadAsciiText(i, out)) {
      return;
    } else {
      const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement_.get(), i));
      const std::u16string_view view(text, sqlite3_column_bytes16(statement_.get(), i) / 2);
      if (type == adVarWChar || type == adLongVarWChar) {
        if (!out.IsString()) out = core::Variant(CString());
        out.GetString().Str().assign(view);
      } else {
        ConvertTextValue(view, type, out, columns_[i].name);
      }
    }
  }

  // Most text is ASCII: widened here straight from the stored bytes, it spares SQLite a
  // converted copy per value. False (out unusable) for any other text.
  bool ReadAsciiText(int i, core::Variant& out) {
    const auto* bytes = sqlite3_column_text(statement_.get(), i);
    const auto size = static_cast<size_t>(sqlite3_column_bytes(statement_.get(), i));
    if (!out.IsString()) out = core::Variant(CString());
    std::u16string& text = out.GetString().Str();
    text.resize(size);
    for (size_t k = 0; k < size; ++k) {
      if (bytes[k] >= 0x80) return false;
      text[k] = bytes[k];
    }
    return true;
  }

  std::shared_ptr<sqlite3> db_;
  StatementPtr statement_;
  std::vector<ColumnInfo> columns_;
  std::vector<core::Variant> values_;
  bool has_row_ = false;
  bool first_ = true;
  bool done_ = false;
};

}  // namespace

std::u16string QuoteSqliteName(std::u16string_view name) {
  std::u16string quoted = u"\"";
  for (char16_t ch : name) {
    quoted += ch;
    if (ch == u'"') quoted += u'"';
  }
  return quoted + u"\"";
}

SqliteEngine::SqliteEngine() {
  // SQLite's memory statistics take a process-wide mutex on every allocation, and text
  // conversion allocates per value. Nothing here reads the statistics. The setting only
  // takes before SQLite's first use in the process; later it is refused, which is harmless.
  static const int statistics_off = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)statistics_off;
  sqlite3* db = nullptr;
  // One connection's own database, used by one thread at a time: SQLite's per-connection
  // mutex would only cost time on every call.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(":memory:", &db, flags, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ThrowDataError(u"The SQL engine could not start.");
  }
  db_.reset(db, sqlite3_close);
  // A double-quoted word that names nothing is text, as Jet reads "text" (see jet_sql.h).
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
  // The tables live in memory already; an automatic index or a sort over them in a temporary
  // file behind a small page cache reads and writes that file over and over.
  sqlite3_exec(db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
  RegisterJetFunctions(db);
}

SqliteEngine::~SqliteEngine() = default;

bool SqliteEngine::HasTable(const std::u16string& name) const {
  sqlite3_stmt* statement = nullptr;
  const std::u16string sql = u"SELECT 1 FROM sqlite_master WHERE type='table' AND name=?";
  sqlite3_prepare16_v2(db_.get(), sql.c_str(), -1, &statement, nullptr);
  sqlite3_bind_text16(statement, 1, name.data(), static_cast<int>(name.size() * 2), SQLITE_STATIC);
  const bool found = sqlite3_step(statement) == SQLITE_ROW;
  sqlite3_finalize(statement);
  return found;
}

void SqliteEngine::DropTable(const std::u16string& name) {
  const std::u16string sql = u"DROP TABLE IF EXISTS " + QuoteSqliteName(name);
  Execute(sql);
}

void SqliteEngine::LoadTable(const std::u16string& name, RowSource& rows) {
  const auto& columns = rows.Columns();
  std::u16string create = u"CREATE TABLE " + QuoteSqliteName(name) + u" (";
  std::u16string insert = u"INSERT INTO " + QuoteSqliteName(name) + u" VALUES (";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) {
      create += u", ";
      insert += u", ";
    }
    create += QuoteSqliteName(columns[i].name) + u" " + DeclaredName(columns[i].type);
    insert += u"?";
  }
  create += u")";
  insert += u")";
  Execute(u"BEGIN");
  try {
    Execute(create);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare16_v2(db_.get(), insert.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ThrowSqliteError(db_.get());
    }
    StatementPtr guard(statement, sqlite3_finalize);
    while (rows.Next()) {
      for (size_t i = 0; i < columns.size(); ++i) BindValue(statement, static_cast<int>(i + 1), rows.Value(i));
      if (sqlite3_step(statement) != SQLITE_DONE) ThrowSqliteError(db_.get());
      sqlite3_reset(statement);
    }
  } catch (...) {
    // Rolling back drops the half-loaded table, so it cannot answer later statements.
    sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  Execute(u"COMMIT");
}

std::unique_ptr<RowSource> SqliteEngine::Execute(const std::u16string& sql) {
  sqlite3_stmt* statement = nullptr;
  const void* tail = nullptr;
  if (sqlite3_prepare16_v2(db_.get(), sql.c_str(), static_cast<int>(sql.size() * 2), &statement, &tail) != SQLITE_OK) {
    ThrowSqliteError(db_.get());
  }
  if (!statement) return std::make_unique<MemoryRowSource>(std::vector<ColumnInfo>{});
  if (StatementFollows(db_.get(), sql, tail)) {
    sqlite3_finalize(statement);
    ThrowDataError(u"Characters found after end of SQL statement.");
  }
  auto rows = std::make_unique<SqliteRowSource>(db_, statement);
  if (!rows->IsRowset()) {
    while (rows->Next()) {
    }
  }
  return rows;
}

}  // namespace pelmaris::data

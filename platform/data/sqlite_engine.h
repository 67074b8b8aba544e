#pragma once
// An in-memory SQLite database into which the file providers (text, Access, Excel) load the
// tables a statement names, so that joins, WHERE, DISTINCT and the Jet functions the
// designer's SQL uses (DATESERIAL ...) run on them. Dates are stored as ISO text, which
// compares and sorts like the dates.
#include <memory>
#include <string>

#include "platform/data/row_source.h"

struct sqlite3;

namespace pelmaris::data {

class SqliteEngine {
 public:
  SqliteEngine();
  ~SqliteEngine();
  SqliteEngine(const SqliteEngine&) = delete;
  SqliteEngine& operator=(const SqliteEngine&) = delete;

  bool HasTable(const std::u16string& name) const;
  // Creates the table with the source's columns and types and copies every row into it.
  void LoadTable(const std::u16string& name, RowSource& rows);
  void DropTable(const std::u16string& name);
  // Runs a statement; throws a data error with SQLite's description when it fails.
  std::unique_ptr<RowSource> Execute(const std::u16string& sql);

 private:
  std::shared_ptr<sqlite3> db_;
};

// Identifier quoted for SQLite with the closing delimiter doubled.
std::u16string QuoteSqliteName(std::u16string_view name);

}  // namespace pelmaris::data

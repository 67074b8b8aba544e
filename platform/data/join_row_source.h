#pragma once
// Inner joins on equal columns, streamed: the first table is read row by row and every other
// one is held in memory with a hash index on its join columns. Gives the rows, values, types
// and order the SQL engine gives for the same statement, without loading the first table into it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/row_source.h"
#include "platform/data/sql_tokens.h"

namespace pelmaris::data {

// What the join needs of the store its tables live in.
struct JoinTables {
  std::function<std::optional<std::u16string>(std::u16string_view name)> resolve;
  std::function<std::vector<ColumnInfo>(const std::u16string& table)> columns;
  std::function<std::unique_ptr<RowSource>(const std::u16string& table, std::vector<size_t> selection)> open;
  // Which rows of a table (in the order open gives them) meet conditions that read no other
  // table; written is the table's name or alias as the statement writes it. None when the
  // SQL engine cannot tell on the table alone.
  std::function<std::optional<std::vector<bool>>(const std::u16string& table, const std::u16string& written,
                                                 const std::vector<const JoinSelect::Condition*>& conditions)>
      filter;
};

// The rows of the join, or null when the statement needs the SQL engine (a name it does not
// know, an ambiguous column, join columns of different kinds, a type the engine changes, a
// condition that reads the first table, more than one table or none).
std::unique_ptr<RowSource> OpenJoinRows(const JoinSelect& select, const JoinTables& tables);

}  // namespace pelmaris::data

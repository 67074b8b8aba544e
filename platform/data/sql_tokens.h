#pragma once
// A light tokenizer for the SQL the designer sends to file sources: enough to find the
// tables a statement names and to recognise a plain column select, which is streamed
// straight from the file instead of going through the SQL engine.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmaris::data {

struct SqlToken {
  enum class Kind { Word, QuotedName, Literal, Number, Symbol };
  Kind kind;
  std::u16string text;  // a quoted name without its delimiters; a literal with its quotes
  size_t begin = 0;     // span in the statement
  size_t end = 0;
};

std::vector<SqlToken> TokenizeSql(std::u16string_view sql);

// SELECT * | col, col ... FROM table [[AS] alias], columns optionally qualified by the table
// or the alias, nothing else.
struct PlainSelect {
  std::u16string table;
  std::vector<std::u16string> columns;  // empty for "*"
};
std::optional<PlainSelect> ParsePlainSelect(const std::vector<SqlToken>& tokens);

}  // namespace pelmaris::data

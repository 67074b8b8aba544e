#pragma once
// A tokenizer for the Jet SQL the designer sends to file sources: it finds the tables a
// statement names, recognises a plain column select (streamed straight from the file instead
// of going through the SQL engine) and feeds the translation to SQLite.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmaris::data {

struct SqlToken {
  // Names come in [], `` or "" (a "" name that names nothing is text, see jet_sql.h); text in
  // ''; a date in #...#.
  enum class Kind { Word, QuotedName, Literal, DateLiteral, Number, Symbol };
  Kind kind;
  std::u16string text;  // a quoted name or date without delimiters (doubled closers undone);
                        // a text literal with its quotes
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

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
// The token is the word, ASCII case ignored.
bool IsKeyword(const SqlToken& token, std::u16string_view word);
// The token is the symbol (every symbol token is one character).
bool IsSymbol(const SqlToken& token, char16_t symbol);

// SELECT * | col, col ... FROM table [[AS] alias], columns optionally qualified by the table
// or the alias, nothing else.
struct PlainSelect {
  std::u16string table;
  std::vector<std::u16string> columns;  // empty for "*"
};
std::optional<PlainSelect> ParsePlainSelect(const std::vector<SqlToken>& tokens);

// SELECT col, ... FROM t1 [[AS] a1] INNER JOIN t2 [[AS] a2] ON x = y [AND x = y ...] ...
// [WHERE condition], the joins nested in parentheses as Jet writes them, nothing else: streamed
// without the SQL engine where each part of the condition reads one joined table.
struct JoinSelect {
  struct Column {
    std::u16string qualifier;  // empty when unqualified
    std::u16string name;
  };
  struct Table {
    std::u16string name;
    std::u16string alias;
    std::vector<std::pair<Column, Column>> on;  // empty for the first table
  };
  // A part of the WHERE condition that AND joins to the others at the top level: its span in
  // the statement and every name it reads (a word or quoted name that calls nothing).
  struct Condition {
    size_t begin = 0;
    size_t end = 0;
    std::vector<Column> names;
  };
  std::vector<Column> columns;
  std::vector<Table> tables;
  std::vector<Condition> conditions;
};
std::optional<JoinSelect> ParseJoinSelect(const std::vector<SqlToken>& tokens);

}  // namespace pelmaris::data

/*
 * Splits SQL text into tokens and recognises two narrow forms of SELECT, giving nullopt for what
 * falls outside them. TokenizeSql comes first; ParsePlainSelect then takes a single table without
 * conditions, and ParseJoinSelect inner joins on equal columns with an optional WHERE. The Read
 * helpers that take pos by reference move it past what they have read. After a failed parse the
 * partly filled result is discarded.
 */
#include "platform/data/sql_tokens.h"

#include "platform/data/connection_string.h"

namespace pelmaris::data {
namespace {

// Everything above 0x7F counts, so accented letters and both halves of a surrogate pair stay
// inside a word.
bool IsWordChar(char16_t ch) {
  return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'_' ||
         ch == u'#' || ch == u'$' || ch > 0x7F;
}

// A quoted name is a name whatever it spells, so [from] passes. Among bare words just FROM and
// SELECT are refused; WHERE or ORDER would pass, which is why IsAlias has a list of its own.
bool IsName(const SqlToken& token) {
  return token.kind == SqlToken::Kind::QuotedName ||
         (token.kind == SqlToken::Kind::Word && !IsKeyword(token, u"from") && !IsKeyword(token, u"select"));
}

// A name optionally qualified: name | qualifier . name.
bool ReadColumn(const std::vector<SqlToken>& tokens, size_t& pos, std::u16string& qualifier, std::u16string& name) {
  if (pos >= tokens.size() || !IsName(tokens[pos])) return false;
  name = tokens[pos++].text;
  qualifier.clear();
  // The dot is taken only if a name follows it. For "a.b.c" this reads a.b and leaves ".c" to the
  // caller.
  if (pos + 1 < tokens.size() && IsSymbol(tokens[pos], u'.') && IsName(tokens[pos + 1])) {
    qualifier = std::move(name);
    name = tokens[pos + 1].text;
    pos += 2;
  }
  return true;
}

// A table's alias: a name that is no keyword going on with the statement.
bool IsAlias(const SqlToken& token) {
  if (!IsName(token)) return false;
  // Without this list the INNER in "orders INNER JOIN items" would be read as the alias of orders.
  // A quoted [order] is still accepted, since IsKeyword matches bare words.
  for (const char16_t* keyword : {u"inner", u"join", u"on", u"left", u"right", u"outer", u"full", u"cross", u"where",
                                  u"group", u"order", u"having", u"union"}) {
    if (IsKeyword(token, keyword)) return false;
  }
  return true;
}

bool ReadTable(const std::vector<SqlToken>& tokens, size_t& pos, JoinSelect::Table& table) {
  if (pos >= tokens.size() || !IsName(tokens[pos])) return false;
  table.name = tokens[pos++].text;
  const bool as = pos < tokens.size() && IsKeyword(tokens[pos], u"as");
  if (as) ++pos;
  if (pos < tokens.size() && IsAlias(tokens[pos])) {
    table.alias = tokens[pos++].text;
  } else if (as) {
    // After AS an alias is required; without AS it may be absent.
    return false;
  }
  return true;
}

bool ReadJoinColumn(const std::vector<SqlToken>& tokens, size_t& pos, JoinSelect::Column& column) {
  return ReadColumn(tokens, pos, column.qualifier, column.name);
}

// x = y [AND x = y ...]
bool ReadEqualities(const std::vector<SqlToken>& tokens, size_t& pos, JoinSelect::Table& table) {
  do {
    std::pair<JoinSelect::Column, JoinSelect::Column> equality;
    if (!ReadJoinColumn(tokens, pos, equality.first)) return false;
    if (pos >= tokens.size() || !IsSymbol(tokens[pos++], u'=')) return false;
    if (!ReadJoinColumn(tokens, pos, equality.second)) return false;
    table.on.push_back(std::move(equality));
  } while (pos < tokens.size() && IsKeyword(tokens[pos], u"and") && ++pos);
  return true;
}

// The names a condition reads, from its first token to before end.
std::vector<JoinSelect::Column> ConditionNames(const std::vector<SqlToken>& tokens, size_t pos, size_t end) {
  std::vector<JoinSelect::Column> names;
  while (pos < end) {
    const SqlToken& token = tokens[pos];
    const bool named = token.kind == SqlToken::Kind::QuotedName || token.kind == SqlToken::Kind::Word;
    // A name right before "(" is a function and is passed over, while its arguments are still
    // read: UCASE(city) yields city.
    if (!named || (pos + 1 < end && IsSymbol(tokens[pos + 1], u'('))) {
      ++pos;
      continue;
    }
    JoinSelect::Column column;
    if (!ReadColumn(tokens, pos, column.qualifier, column.name)) {
      ++pos;
      continue;
    }
    names.push_back(std::move(column));
  }
  return names;
}

// Whether the parenthesis at first closes right before end.
bool Encloses(const std::vector<SqlToken>& tokens, size_t first, size_t end) {
  if (end - first < 2 || !IsSymbol(tokens[first], u'(') || !IsSymbol(tokens[end - 1], u')')) return false;
  // Looking at the two ends is not enough: "(a = 1) AND (b = 2)" starts and ends with parentheses,
  // but the depth is back at zero after the first part, so they do not enclose the whole.
  size_t depth = 0;
  for (size_t pos = first; pos < end; ++pos) {
    if (IsSymbol(tokens[pos], u'(')) ++depth;
    if (IsSymbol(tokens[pos], u')') && --depth == 0) return pos == end - 1;
  }
  return false;
}

// A condition split where AND joins it at the top level (the AND of a BETWEEN stays with it),
// parentheses around a whole part taken off, down to the parts AND no longer splits; false for
// a clause after it or parentheses that do not pair.
bool ReadConditions(const std::vector<SqlToken>& tokens, size_t first, size_t end, JoinSelect& select) {
  while (Encloses(tokens, first, end)) ++first, --end;
  // Reached with nothing left for "()" or for an AND with no condition on one side.
  if (first >= end) return false;
  std::vector<size_t> ands;
  size_t depth = 0;
  // In "x BETWEEN 1 AND 5 AND y = 2" the first AND clears this flag and the second is recorded as
  // a split.
  bool between = false;
  for (size_t pos = first; pos < end; ++pos) {
    const SqlToken& token = tokens[pos];
    // Tested at every depth, before nested tokens are skipped, so a subquery in parentheses is
    // refused too.
    if (IsKeyword(token, u"select")) return false;
    if (IsSymbol(token, u'(')) ++depth;
    // Tests the depth before lowering it: a ")" with no open partner is refused, and the unsigned
    // count is not used after wrapping.
    if (IsSymbol(token, u')') && depth-- == 0) return false;
    if (depth > 0) continue;
    for (const char16_t* clause : {u"group", u"order", u"having", u"union"}) {
      if (IsKeyword(token, clause)) return false;
    }
    if (IsKeyword(token, u"between")) between = true;
    if (!IsKeyword(token, u"and")) continue;
    if (between) {
      between = false;
    } else {
      ands.push_back(pos);
    }
  }
  if (depth != 0) return false;
  if (ands.empty()) {
    // The offsets point into the original SQL and leave out the parentheses taken off, so the
    // condition can be cut from the text as it was written.
    select.conditions.push_back({tokens[first].begin, tokens[end - 1].end, ConditionNames(tokens, first, end)});
    return true;
  }
  // The end acts as a last AND, so the loop also handles the part after the final one.
  ands.push_back(end);
  for (const size_t and_at : ands) {
    if (!ReadConditions(tokens, first, and_at, select)) return false;
    first = and_at + 1;
  }
  return true;
}

}  // namespace

bool IsKeyword(const SqlToken& token, std::u16string_view word) {
  return token.kind == SqlToken::Kind::Word && EqualsNoCase(token.text, word);
}

bool IsSymbol(const SqlToken& token, char16_t symbol) {
  return token.kind == SqlToken::Kind::Symbol && token.text.size() == 1 && token.text[0] == symbol;
}

// Reads columns, tables with their ON equalities, then WHERE. A "*" in the column list gives
// nullopt, because a name is required there.
std::optional<JoinSelect> ParseJoinSelect(const std::vector<SqlToken>& tokens) {
  size_t pos = 0;
  if (tokens.empty() || !IsKeyword(tokens[pos++], u"select")) return std::nullopt;
  JoinSelect select;
  do {
    JoinSelect::Column column;
    if (!ReadJoinColumn(tokens, pos, column)) return std::nullopt;
    select.columns.push_back(std::move(column));
  } while (pos < tokens.size() && IsSymbol(tokens[pos], u',') && ++pos);
  if (pos >= tokens.size() || !IsKeyword(tokens[pos++], u"from")) return std::nullopt;
  // Counts the parentheses that open before the first table. In "(a INNER JOIN b ON a.x = b.x)
  // INNER JOIN c ON b.y = c.y" it starts at 1 and the ")" after the first ON brings it to 0.
  size_t open = 0;
  while (pos < tokens.size() && IsSymbol(tokens[pos], u'(')) ++open, ++pos;
  select.tables.emplace_back();
  if (!ReadTable(tokens, pos, select.tables.back())) return std::nullopt;
  while (pos + 1 < tokens.size() && IsKeyword(tokens[pos], u"inner") && IsKeyword(tokens[pos + 1], u"join")) {
    pos += 2;
    select.tables.emplace_back();
    if (!ReadTable(tokens, pos, select.tables.back())) return std::nullopt;
    if (pos >= tokens.size() || !IsKeyword(tokens[pos++], u"on")) return std::nullopt;
    if (!ReadEqualities(tokens, pos, select.tables.back())) return std::nullopt;
    if (open > 0 && pos < tokens.size() && IsSymbol(tokens[pos], u')')) --open, ++pos;
  }
  // An unclosed parenthesis or a single table is not a join of this form.
  if (open != 0 || select.tables.size() < 2) return std::nullopt;
  auto end = tokens.size();
  // Removed before WHERE is read, since the condition takes everything up to end.
  if (end > pos && IsSymbol(tokens[end - 1], u';')) --end;
  if (pos < end && IsKeyword(tokens[pos], u"where")) {
    if (!ReadConditions(tokens, pos + 1, end, select)) return std::nullopt;
    pos = end;
  }
  if (pos != end) return std::nullopt;
  return select;
}

// Does not fail: a quoted name or string without its closing mark runs to the end of the text, and
// an unknown character becomes a symbol.
std::vector<SqlToken> TokenizeSql(std::u16string_view sql) {
  std::vector<SqlToken> tokens;
  size_t pos = 0;
  while (pos < sql.size()) {
    const char16_t ch = sql[pos];
    if (ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n') {
      ++pos;
      continue;
    }
    SqlToken token{SqlToken::Kind::Symbol, {}, pos, pos};
    if (ch == u'[' || ch == u'`' || ch == u'"') {
      const char16_t close = ch == u'[' ? u']' : ch;
      size_t end = pos + 1;
      token.kind = SqlToken::Kind::QuotedName;
      while (end < sql.size()) {
        // A doubled closing mark stands for one inside the name: [a]]b] gives the text a]b.
        if (sql[end] == close && end + 1 < sql.size() && sql[end + 1] == close) {
          token.text += close;
          end += 2;
        } else if (sql[end] == close) {
          break;
        } else {
          token.text += sql[end++];
        }
      }
      pos = std::min(end + 1, sql.size());
    } else if (ch == u'\'') {
      size_t end = pos + 1;
      while (end < sql.size()) {
        if (sql[end] == ch && end + 1 < sql.size() && sql[end + 1] == ch) {
          end += 2;
        } else if (sql[end] == ch) {
          break;
        } else {
          ++end;
        }
      }
      end = std::min(end + 1, sql.size());
      token.kind = SqlToken::Kind::Literal;
      // Unlike a quoted name, a string keeps its quotes and its doubled quotes in text.
      token.text = sql.substr(pos, end - pos);
      pos = end;
    } else if (ch == u'#' && sql.find(u'#', pos + 1) != std::u16string_view::npos) {
      // A name may hold "#" ("plain#csv"), but none starts with it.
      const size_t end = sql.find(u'#', pos + 1);
      token.kind = SqlToken::Kind::DateLiteral;
      token.text = sql.substr(pos + 1, end - pos - 1);
      pos = end + 1;
    } else if (IsWordChar(ch)) {
      size_t end = pos;
      while (end < sql.size() && IsWordChar(sql[end])) ++end;
      // The first character decides, so "2abc" is one Number. The dot is no word character, and
      // 3.14 becomes three tokens.
      token.kind = (ch >= u'0' && ch <= u'9') ? SqlToken::Kind::Number : SqlToken::Kind::Word;
      token.text = sql.substr(pos, end - pos);
      pos = end;
    } else {
      token.text = std::u16string(1, ch);
      ++pos;
    }
    // Each branch has moved pos past its token by now, so begin and end form a half-open range of
    // the source.
    token.end = pos;
    tokens.push_back(std::move(token));
  }
  return tokens;
}

std::optional<PlainSelect> ParsePlainSelect(const std::vector<SqlToken>& tokens) {
  size_t pos = 0;
  if (tokens.empty() || !IsKeyword(tokens[pos++], u"select")) return std::nullopt;
  PlainSelect select;
  std::vector<std::u16string> qualifiers;
  if (pos < tokens.size() && IsSymbol(tokens[pos], u'*')) {
    // Columns stay empty for "*".
    ++pos;
  } else {
    for (;;) {
      std::u16string qualifier, name;
      if (!ReadColumn(tokens, pos, qualifier, name)) return std::nullopt;
      select.columns.push_back(std::move(name));
      qualifiers.push_back(std::move(qualifier));
      if (pos < tokens.size() && IsSymbol(tokens[pos], u',')) {
        ++pos;
        continue;
      }
      break;
    }
  }
  if (pos >= tokens.size() || !IsKeyword(tokens[pos++], u"from")) return std::nullopt;
  if (pos >= tokens.size() || !IsName(tokens[pos])) return std::nullopt;
  select.table = tokens[pos++].text;
  std::u16string alias;
  if (pos < tokens.size() && IsKeyword(tokens[pos], u"as")) ++pos;
  // A clause word such as WHERE is taken as the alias here; the tokens after it then fail the end
  // test below.
  if (pos < tokens.size() && IsName(tokens[pos])) alias = tokens[pos++].text;
  if (pos < tokens.size() && IsSymbol(tokens[pos], u';')) ++pos;
  if (pos != tokens.size()) return std::nullopt;
  // Checked last because the table and alias come after the columns. "SELECT o.id FROM orders o"
  // passes, as does orders.id; x.id does not.
  for (const auto& qualifier : qualifiers) {
    if (!qualifier.empty() && !EqualsNoCase(qualifier, select.table) && !EqualsNoCase(qualifier, alias)) {
      return std::nullopt;
    }
  }
  return select;
}

}  // namespace pelmaris::data

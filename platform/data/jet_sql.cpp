#include "platform/data/jet_sql.h"

#include <algorithm>
#include <vector>

#include "platform/core/ascii.h"
#include "platform/data/connection_string.h"
#include "platform/data/data_error.h"
#include "platform/data/date_format.h"
#include "platform/data/sql_tokens.h"
#include "platform/data/sqlite_engine.h"

namespace pelmaris::data {
namespace {


struct DateItem {
  bool number;
  std::u16string text;
  int value = 0;  // of a number; large enough to fail every range check when too long
  char16_t separator_after = u' ';
};

std::vector<DateItem> SplitDate(std::u16string_view text) {
  std::vector<DateItem> items;
  size_t pos = 0;
  while (pos < text.size()) {
    const char16_t ch = text[pos];
    const bool digit = core::IsAsciiDigit(ch);
    if (!digit && !core::IsAsciiLetter(ch)) {
      if (!items.empty() && ch != u' ') items.back().separator_after = ch;
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < text.size() && (digit ? core::IsAsciiDigit(text[end]) : core::IsAsciiLetter(text[end]))) ++end;
    DateItem item{digit, std::u16string(text.substr(pos, end - pos))};
    if (digit) {
      for (char16_t c : item.text) item.value = std::min(item.value * 10 + (c - u'0'), 1000000);
    }
    items.push_back(std::move(item));
    pos = end;
  }
  return items;
}

int FullYear(const DateItem& item) {
  const int year = item.value;
  if (item.text.size() > 2) return year;
  return year < 30 ? 2000 + year : 1900 + year;
}

// Reads h:mm[:ss] from items[at...], removing them; false when they do not form a time.
bool TakeTime(std::vector<DateItem>& items, size_t at, DateParts& parts) {
  std::vector<int> values;
  size_t end = at;
  while (end < items.size() && items[end].number && values.size() < 3) {
    values.push_back(items[end].value);
    const bool more = items[end].separator_after == u':';
    ++end;
    if (!more) break;
  }
  if (values.size() < 2 || values[0] > 23 || values[1] > 59 || (values.size() == 3 && values[2] > 59)) return false;
  parts.hour = values[0];
  parts.minute = values[1];
  parts.second = values.size() == 3 ? values[2] : 0;
  items.erase(items.begin() + static_cast<long>(at), items.begin() + static_cast<long>(end));
  return true;
}

// AM/PM; false for a word that is neither.
bool ApplyMeridiem(const std::u16string& word, DateParts& parts) {
  const bool pm = EqualsNoCase(word, u"PM");
  if (!pm && !EqualsNoCase(word, u"AM")) return false;
  if (parts.hour == 0 || parts.hour > 12) return false;
  parts.hour = (parts.hour % 12) + (pm ? 12 : 0);
  return true;
}

bool ReadDatePart(const std::vector<DateItem>& items, DateParts& parts) {
  std::vector<const DateItem*> numbers;
  int month = 0;
  for (const auto& item : items) {
    if (item.number) {
      numbers.push_back(&item);
    } else if (month || !(month = MonthFromName(item.text))) {
      return false;
    }
  }
  if (month) {
    if (numbers.size() != 2) return false;
    // "3-May-2004", "May 3, 2004", "2004 May 3": the long or large number is the year.
    const bool year_first = numbers[0]->text.size() > 2 || numbers[0]->value > 31;
    parts.year = FullYear(*numbers[year_first ? 0 : 1]);
    parts.month = month;
    parts.day = numbers[year_first ? 1 : 0]->value;
  } else {
    if (numbers.size() != 3) return false;
    if (numbers[0]->text.size() > 2) {
      parts.year = FullYear(*numbers[0]);
      parts.month = numbers[1]->value;
      parts.day = numbers[2]->value;
    } else {
      parts.month = numbers[0]->value;
      parts.day = numbers[1]->value;
      parts.year = FullYear(*numbers[2]);
      if (parts.month > 12 && parts.day <= 12) std::swap(parts.month, parts.day);
    }
  }
  return IsValidDate(parts.year, parts.month, parts.day);
}

// Jet's LIKE pattern, element by element.
struct LikeElement {
  enum class Kind { Char, One, Any, Set };
  explicit LikeElement(Kind k, char16_t c = 0) : kind(k), ch(c) {}
  Kind kind;
  char16_t ch;
  bool negated = false;
  std::vector<std::pair<char16_t, char16_t>> ranges;
};

char16_t Fold(char16_t ch) {
  if ((ch >= u'A' && ch <= u'Z') || (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7)) return ch + 32;
  return ch;
}

std::vector<LikeElement> CompileLike(std::u16string_view pattern) {
  std::vector<LikeElement> elements;
  for (size_t pos = 0; pos < pattern.size(); ++pos) {
    const char16_t ch = pattern[pos];
    if (ch == u'\\' && pos + 1 < pattern.size() && (pattern[pos + 1] == u'%' || pattern[pos + 1] == u'_')) {
      elements.emplace_back(LikeElement::Kind::Char, Fold(pattern[++pos]));
    } else if (ch == u'%') {
      if (elements.empty() || elements.back().kind != LikeElement::Kind::Any) elements.emplace_back(LikeElement::Kind::Any);
    } else if (ch == u'_') {
      elements.emplace_back(LikeElement::Kind::One);
    } else if (ch == u'[' && pattern.find(u']', pos + 1) != std::u16string_view::npos) {
      const size_t close = pattern.find(u']', pos + 1);
      LikeElement set(LikeElement::Kind::Set);
      size_t at = pos + 1;
      if (at < close && pattern[at] == u'!') {
        set.negated = true;
        ++at;
      }
      for (; at < close; ++at) {
        if (at + 2 < close && pattern[at + 1] == u'-') {
          set.ranges.emplace_back(Fold(pattern[at]), Fold(pattern[at + 2]));
          at += 2;
        } else {
          set.ranges.emplace_back(Fold(pattern[at]), Fold(pattern[at]));
        }
      }
      elements.push_back(std::move(set));
      pos = close;
    } else {
      elements.emplace_back(LikeElement::Kind::Char, Fold(ch));
    }
  }
  return elements;
}

bool MatchesOne(const LikeElement& element, char16_t ch) {
  ch = Fold(ch);
  switch (element.kind) {
    case LikeElement::Kind::Char: return element.ch == ch;
    case LikeElement::Kind::One: return true;
    case LikeElement::Kind::Set: {
      bool inside = false;
      for (const auto& [low, high] : element.ranges) inside = inside || (ch >= low && ch <= high);
      return inside != element.negated;
    }
    case LikeElement::Kind::Any: return false;
  }
  return false;
}

// Statement words that end an operand of "&" (which binds looser than arithmetic and tighter
// than comparison).
bool IsOperandBoundary(const SqlToken& token) {
  static constexpr std::u16string_view kWords[] = {
      u"select", u"distinct", u"distinctrow", u"all",  u"top",  u"from", u"where", u"and",   u"or",
      u"not",    u"xor",      u"eqv",         u"imp",  u"on",   u"join", u"when",  u"then",  u"else",
      u"end",    u"case",     u"like",        u"in",   u"is",   u"between", u"as", u"having", u"by",
      u"group",  u"order",    u"union",       u"asc",  u"desc", u"into", u"values"};
  if (token.kind == SqlToken::Kind::Symbol) {
    const char16_t ch = token.text[0];
    return ch == u',' || ch == u'=' || ch == u'<' || ch == u'>' || ch == u';';
  }
  if (token.kind != SqlToken::Kind::Word) return false;
  for (auto word : kWords) {
    if (EqualsNoCase(token.text, word)) return true;
  }
  return false;
}

class Translator {
 public:
  Translator(std::u16string_view sql, const TableNameResolver& resolve_table)
      : sql_(sql), tokens_(TokenizeSql(sql)), resolve_table_(resolve_table) {
    const size_t count = tokens_.size();
    depth_.resize(count);
    before_.resize(count + 1);
    after_.resize(count);
    replacement_.resize(count);
    int depth = 0;
    for (size_t i = 0; i < count; ++i) {
      if (IsSymbol(tokens_[i], u')')) --depth;
      depth_[i] = depth;
      if (IsSymbol(tokens_[i], u'(')) ++depth;
    }
  }

  std::u16string Run() {
    for (size_t i = 0; i < tokens_.size(); ++i) TranslateToken(i);
    std::u16string out;
    size_t copied = 0;
    for (size_t i = 0; i < tokens_.size(); ++i) {
      const auto& token = tokens_[i];
      out.append(sql_.substr(copied, token.begin - copied));
      out += before_[i];
      if (replacement_[i]) {
        out += *replacement_[i];
      } else {
        out.append(sql_.substr(token.begin, token.end - token.begin));
      }
      out += after_[i];
      copied = token.end;
    }
    out += before_.back();
    out.append(sql_.substr(copied));
    return out;
  }

 private:
  void TranslateToken(size_t i) {
    const auto& token = tokens_[i];
    switch (token.kind) {
      case SqlToken::Kind::QuotedName:
      case SqlToken::Kind::Word: TranslateName(i); break;
      case SqlToken::Kind::DateLiteral: {
        const auto parts = ParseJetDate(token.text);
        if (!parts) ThrowDataError(u"Syntax error in date in query expression '#" + token.text + u"#'.");
        replacement_[i] = u"'" + FormatIsoDate(*parts) + u"'";
        break;
      }
      case SqlToken::Kind::Symbol:
        if (IsSymbol(token, u'&') && !replacement_[i]) MarkConcatenation(i);
        break;
      case SqlToken::Kind::Literal:
      case SqlToken::Kind::Number: break;
    }
  }

  void TranslateName(size_t i) {
    const auto& token = tokens_[i];
    if (IsKeyword(token, u"select")) return MarkTop(i);
    if (IsKeyword(token, u"distinctrow")) {
      replacement_[i] = u"DISTINCT";
      return;
    }
    // Names SQLite keeps for its own syntax; the engine registers Jet's functions under these.
    static constexpr std::pair<std::u16string_view, std::u16string_view> kRenamedFunctions[] = {
        {u"left", u"JETLEFT"}, {u"right", u"JETRIGHT"}, {u"isnull", u"JETISNULL"}};
    if (token.kind == SqlToken::Kind::Word && i + 1 < tokens_.size() && IsSymbol(tokens_[i + 1], u'(')) {
      for (const auto& [jet, engine] : kRenamedFunctions) {
        if (EqualsNoCase(token.text, jet)) {
          replacement_[i] = std::u16string(engine);
          return;
        }
      }
    }
    const bool qualified = i > 0 && IsSymbol(tokens_[i - 1], u'.');
    if (!qualified) {
      if (auto table = resolve_table_(token.text)) {
        replacement_[i] = QuoteSqliteName(*table);
        return;
      }
    }
    if (token.kind == SqlToken::Kind::QuotedName) replacement_[i] = QuoteSqliteName(token.text);
  }

  // SELECT [DISTINCT] TOP n ...: the count moves to a LIMIT at the end of that select.
  void MarkTop(size_t select) {
    size_t at = select + 1;
    if (at < tokens_.size() && (IsKeyword(tokens_[at], u"distinct") || IsKeyword(tokens_[at], u"distinctrow") ||
                                IsKeyword(tokens_[at], u"all"))) {
      ++at;
    }
    if (at + 1 >= tokens_.size() || !IsKeyword(tokens_[at], u"top")) return;
    if (tokens_[at + 1].kind != SqlToken::Kind::Number) return;
    if (at + 2 < tokens_.size() && IsKeyword(tokens_[at + 2], u"percent")) {
      ThrowDataError(u"TOP n PERCENT is not supported on this data source.");
    }
    replacement_[at] = u"";
    replacement_[at + 1] = u"";
    size_t end = at + 2;
    while (end < tokens_.size() && depth_[end] >= depth_[select] &&
           !(depth_[end] == depth_[select] && IsSymbol(tokens_[end], u';'))) {
      ++end;
    }
    before_[end] += u" LIMIT " + tokens_[at + 1].text;
  }

  // a & b & c becomes JETCONCAT(a, b, c): Jet's "&" reads Null as an empty text.
  void MarkConcatenation(size_t first_amp) {
    const int depth = depth_[first_amp];
    auto ends_operand = [&](size_t k) {
      return depth_[k] < depth || (depth_[k] == depth && IsOperandBoundary(tokens_[k]));
    };
    size_t start = first_amp;
    while (start > 0 && !ends_operand(start - 1)) --start;
    size_t end = first_amp;
    size_t amp = first_amp;
    for (;;) {
      replacement_[amp] = u",";
      end = amp + 1;
      while (end < tokens_.size() && !ends_operand(end) && !(depth_[end] == depth && IsSymbol(tokens_[end], u'&'))) {
        ++end;
      }
      if (end < tokens_.size() && depth_[end] == depth && IsSymbol(tokens_[end], u'&')) {
        amp = end;
        continue;
      }
      break;
    }
    if (start == first_amp || end == amp + 1) ThrowDataError(u"Syntax error (missing operand) in query expression.");
    before_[start] += u"JETCONCAT(";
    after_[end - 1] += u")";
  }

  std::u16string_view sql_;
  std::vector<SqlToken> tokens_;
  const TableNameResolver& resolve_table_;
  std::vector<int> depth_;
  std::vector<std::u16string> before_;
  std::vector<std::u16string> after_;
  std::vector<std::optional<std::u16string>> replacement_;
};

}  // namespace

std::optional<DateParts> ParseJetDate(std::u16string_view text) {
  auto items = SplitDate(text);
  DateParts parts;
  const auto time = std::find_if(items.begin(), items.end(),
                                 [](const DateItem& item) { return item.number && item.separator_after == u':'; });
  const bool has_time = time != items.end();
  if (has_time) {
    const auto at = time - items.begin();
    if (!TakeTime(items, static_cast<size_t>(at), parts)) return std::nullopt;
    const auto next = items.begin() + at;
    if (next != items.end() && !next->number && !MonthFromName(next->text)) {
      if (!ApplyMeridiem(next->text, parts)) return std::nullopt;
      items.erase(next);
    }
  }
  if (items.empty()) return has_time ? std::optional(parts) : std::nullopt;
  if (!ReadDatePart(items, parts)) return std::nullopt;
  return parts;
}

bool JetLikeMatches(std::u16string_view pattern, std::u16string_view text) {
  const auto elements = CompileLike(pattern);
  size_t e = 0, t = 0;
  size_t star = std::u16string_view::npos, star_text = 0;
  while (t < text.size()) {
    if (e < elements.size() && elements[e].kind == LikeElement::Kind::Any) {
      star = e++;
      star_text = t;
    } else if (e < elements.size() && MatchesOne(elements[e], text[t])) {
      ++e;
      ++t;
    } else if (star != std::u16string_view::npos) {
      e = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (e < elements.size() && elements[e].kind == LikeElement::Kind::Any) ++e;
  return e == elements.size();
}

std::u16string TranslateJetSql(std::u16string_view sql, const TableNameResolver& resolve_table) {
  return Translator(sql, resolve_table).Run();
}

}  // namespace pelmaris::data

#include "platform/olap/cube_ddl.h"

#include <array>

#include "platform/olap/olap_text.h"

namespace pelmaris::olap {

namespace {

enum class TokenKind { kWord, kName, kString, kPunct, kEnd };

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::u16string text;   // word as written, name/string unescaped, punctuation character
  std::size_t begin = 0;  // offsets into the statement
  std::size_t end = 0;
};

bool IsWordChar(char16_t ch) {
  return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'_' ||
         ch == u'$' || ch == u'#' || ch >= 0xC0;
}

bool IsSpace(char16_t ch) { return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n' || ch == 0xA0; }

// Tokenizer and error reporting shared by both statements.
class Parser {
 public:
  Parser(std::u16string_view text, const char* statement) : text_(text), statement_(statement) { Advance(); }

  const Token& Peek() const { return token_; }
  bool AtEnd() const { return token_.kind == TokenKind::kEnd; }

  Token Take() {
    Token taken = token_;
    Advance();
    return taken;
  }
  bool IsWord(std::u16string_view word) const {
    return token_.kind == TokenKind::kWord && EqualsNoCase(token_.text, word);
  }
  bool IsPunct(char16_t ch) const { return token_.kind == TokenKind::kPunct && token_.text[0] == ch; }
  bool TakeWord(std::u16string_view word) {
    if (!IsWord(word)) return false;
    Advance();
    return true;
  }
  bool TakePunct(char16_t ch) {
    if (!IsPunct(ch)) return false;
    Advance();
    return true;
  }
  void ExpectWord(std::u16string_view word) {
    if (!TakeWord(word)) Fail("expected " + ToUtf8(word));
  }
  void ExpectPunct(char16_t ch) {
    if (!TakePunct(ch)) Fail(std::string("expected '") + static_cast<char>(ch) + "'");
  }
  // A name in brackets (or a bare word).
  std::u16string ExpectName(const char* what) {
    if (token_.kind != TokenKind::kName && token_.kind != TokenKind::kWord) Fail(std::string("expected ") + what);
    return Take().text;
  }
  std::u16string ExpectString(const char* what) {
    if (token_.kind != TokenKind::kString) Fail(std::string("expected ") + what + " in single quotation marks");
    return Take().text;
  }
  // The word that must come next, one of `choices` (any case), returned as its index.
  template <std::size_t N>
  std::size_t ExpectChoice(const std::array<std::u16string_view, N>& choices, const char* what) {
    for (std::size_t index = 0; index < N; ++index) {
      if (TakeWord(choices[index])) return index;
    }
    Fail(std::string("expected ") + what);
  }

  void SetClause(std::u16string clause) { clause_ = std::move(clause); }
  std::u16string_view Source(std::size_t begin, std::size_t end) const { return text_.substr(begin, end - begin); }

  [[noreturn]] void Fail(const std::string& problem) const { FailAt(token_.begin, problem); }
  [[noreturn]] void FailAt(std::size_t offset, const std::string& problem) const {
    std::string found = token_.kind == TokenKind::kEnd ? "the end of the text" : "'" + ToUtf8(token_.text) + "'";
    std::string message = std::string(statement_) + " error at position " + std::to_string(offset + 1);
    if (!clause_.empty()) message += " (clause " + ToUtf8(clause_) + ")";
    message += ": " + problem;
    if (offset == token_.begin) message += ", found " + found;
    throw CubeError(message + ".");
  }

 private:
  void Advance() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    token_ = Token{};
    token_.begin = pos_;
    if (pos_ >= text_.size()) {
      token_.kind = TokenKind::kEnd;
      token_.end = pos_;
      return;
    }
    char16_t ch = text_[pos_];
    if (ch == u'[' || ch == u'\'') {
      ReadQuoted(ch == u'[' ? u']' : u'\'', ch == u'[' ? TokenKind::kName : TokenKind::kString);
    } else if (IsWordChar(ch)) {
      token_.kind = TokenKind::kWord;
      while (pos_ < text_.size() && IsWordChar(text_[pos_])) token_.text += text_[pos_++];
    } else {
      token_.kind = TokenKind::kPunct;
      token_.text = std::u16string(1, ch);
      ++pos_;
    }
    token_.end = pos_;
  }
  // A bracketed name or quoted string; the closing character doubled stands for itself.
  void ReadQuoted(char16_t close, TokenKind kind) {
    std::size_t start = pos_++;
    token_.kind = kind;
    for (;;) {
      if (pos_ >= text_.size()) {
        token_.kind = TokenKind::kEnd;  // so the message does not quote the broken token
        FailAt(start, kind == TokenKind::kName ? "missing ']'" : "missing closing quotation mark");
      }
      if (text_[pos_] == close) {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == close) {
          token_.text += close;
          pos_ += 2;
          continue;
        }
        ++pos_;
        return;
      }
      token_.text += text_[pos_++];
    }
  }

  std::u16string_view text_;
  const char* statement_;
  std::size_t pos_ = 0;
  Token token_;
  std::u16string clause_;
};

constexpr std::array<std::u16string_view, 10> kLevelTypeWords = {
    u"ALL", u"YEAR", u"QUARTER", u"MONTH", u"WEEK", u"DAY", u"DAYOFWEEK", u"DATE", u"HOUR", u"MINUTE"};
constexpr std::array<LevelType, 10> kLevelTypes = {
    LevelType::kAll, LevelType::kYear, LevelType::kQuarter, LevelType::kMonth, LevelType::kWeek,
    LevelType::kDay, LevelType::kDayOfWeek, LevelType::kDate, LevelType::kHour, LevelType::kMinute};  // same order as kLevelTypeWords

class CreateCubeParser {
 public:
  explicit CreateCubeParser(std::u16string_view text) : in_(text, "CREATE CUBE") {}

  CubeDefinition Parse() {
    in_.SetClause(u"CREATE CUBE");
    in_.ExpectWord(u"CREATE");
    in_.ExpectWord(u"CUBE");
    cube_.name = in_.ExpectName("the cube's name in brackets");
    in_.ExpectPunct(u'(');
    while (!in_.TakePunct(u')')) {
      if (in_.TakePunct(u',')) continue;
      ParseItem();
    }
    in_.SetClause(u"");
    in_.TakePunct(u';');
    if (!in_.AtEnd()) in_.Fail("unexpected text after the closing ')'");
    return std::move(cube_);
  }

 private:
  void ParseItem() {
    if (in_.IsWord(u"DIMENSION")) return ParseDimension();
    if (in_.IsWord(u"LEVEL")) return ParseLevel();
    if (in_.IsWord(u"PROPERTY")) return ParseProperty();
    if (in_.IsWord(u"MEASURE")) return ParseMeasure();
    if (in_.IsWord(u"COMMAND")) return ParseCommand();
    in_.Fail("expected DIMENSION, LEVEL, PROPERTY, MEASURE or COMMAND");
  }

  void ParseDimension() {
    std::size_t at = in_.Take().begin;
    DimensionDef dim;
    dim.name = in_.ExpectName("the dimension's name in brackets");
    in_.SetClause(u"DIMENSION " + Bracket(dim.name));
    for (const auto& other : cube_.dimensions) {
      if (EqualsNoCase(other.name, dim.name)) in_.FailAt(at, "duplicate dimension name");
    }
    for (;;) {
      if (in_.TakeWord(u"TYPE")) {
        in_.ExpectWord(u"TIME");
        dim.type = DimensionType::kTime;
      } else if (in_.TakeWord(u"OPTIONS")) {
        in_.ExpectPunct(u'(');
        do {
          in_.ExpectWord(u"ALLOWSIBLINGSWITHSAMENAME");
          dim.allow_siblings_same_name = true;
        } while (in_.TakePunct(u','));
        in_.ExpectPunct(u')');
      } else if (in_.TakeWord(u"DIMENSION_STRUCTURE")) {
        in_.ExpectWord(u"PARENT_CHILD");
        dim.parent_child = true;
      } else if (in_.TakeWord(u"MEMBERS_WITH_DATA_IF")) {
        in_.ExpectWord(u"NON_LEAF_MEMBERS_HIDDEN");
        dim.non_leaf_data_hidden = true;
      } else if (!TakeRootRule(dim)) {
        break;
      }
    }
    cube_.dimensions.push_back(std::move(dim));
  }

  bool TakeRootRule(DimensionDef& dim) {
    if (!in_.TakeWord(u"ROOT_MEMBER_IF")) return false;
    in_.ExpectWord(u"ROOT_IF_PARENT_IS_BLANK_OR_SELF_OR_MISSING");
    dim.root_if_parent_blank_self_or_missing = true;
    return true;
  }

  void ParseLevel() {
    std::size_t at = in_.Take().begin;
    if (cube_.dimensions.empty()) in_.FailAt(at, "LEVEL before any DIMENSION");
    DimensionDef& dim = cube_.dimensions.back();
    LevelDef level;
    level.name = in_.ExpectName("the level's name in brackets");
    in_.SetClause(u"LEVEL " + Bracket(level.name));
    for (;;) {
      if (in_.IsWord(u"TYPE")) {
        std::size_t type_at = in_.Take().begin;
        level.type = kLevelTypes[in_.ExpectChoice(kLevelTypeWords, "a level type (ALL, YEAR, QUARTER, MONTH, ...)")];
        level.is_all = level.type == LevelType::kAll;
        if (level.is_all && !dim.levels.empty()) in_.FailAt(type_at, "the ALL level must be the dimension's first level");
      } else if (in_.TakeWord(u"OPTIONS")) {
        in_.ExpectPunct(u'(');
        constexpr std::array<std::u16string_view, 3> kSorts = {u"SORTBYKEY", u"SORTBYNAME", u"SORTBYPROPERTY"};
        level.sort = static_cast<SortOrder>(1 + in_.ExpectChoice(kSorts, "SORTBYKEY, SORTBYNAME or SORTBYPROPERTY"));
        if (level.sort == SortOrder::kProperty) level.sort_property = in_.ExpectName("a property name in brackets");
        in_.ExpectPunct(u')');
      } else if (in_.TakeWord(u"HIDE_MEMBER_IF")) {
        in_.ExpectWord(u"BLANK_NAME");
        level.hide_blank_names = true;
      } else if (!TakeRootRule(dim)) {
        break;
      }
    }
    for (const auto& other : dim.levels) {
      if (EqualsNoCase(other.name, level.name)) in_.FailAt(at, "duplicate level name");
    }
    dim.levels.push_back(std::move(level));
  }

  void ParseProperty() {
    std::size_t at = in_.Take().begin;
    if (cube_.dimensions.empty() || cube_.dimensions.back().levels.empty() || cube_.dimensions.back().levels.back().is_all) {
      in_.FailAt(at, "PROPERTY outside a level");
    }
    DimensionDef& dim = cube_.dimensions.back();
    LevelDef& level = dim.levels.back();
    std::u16string name = in_.ExpectName("the property's name in brackets");
    in_.SetClause(u"PROPERTY " + Bracket(name));
    in_.ExpectWord(u"TYPE");
    in_.ExpectWord(u"Regular");
    for (const auto& other : level.properties) {
      if (EqualsNoCase(other, name)) in_.FailAt(at, "duplicate property name");
    }
    level.properties.push_back(std::move(name));
    TakeRootRule(dim);
  }

  // Stored and calculated measures share the Measures dimension, so one name space.
  bool IsMeasureName(std::u16string_view name) const {
    for (const auto& other : cube_.measures) {
      if (EqualsNoCase(other.name, name)) return true;
    }
    for (const auto& other : cube_.calculated_members) {
      if (EqualsNoCase(other.name, name)) return true;
    }
    return false;
  }

  void ParseMeasure() {
    std::size_t at = in_.Take().begin;
    Measure measure;
    measure.name = in_.ExpectName("the measure's name in brackets");
    in_.SetClause(u"MEASURE " + Bracket(measure.name));
    if (IsMeasureName(measure.name)) in_.FailAt(at, "duplicate measure name");
    for (;;) {
      if (in_.TakeWord(u"FUNCTION")) {
        constexpr std::array<std::u16string_view, 4> kFunctions = {u"SUM", u"COUNT", u"MIN", u"MAX"};
        measure.function = static_cast<AggregateFunction>(in_.ExpectChoice(kFunctions, "SUM, COUNT, MIN or MAX"));
      } else if (in_.TakeWord(u"FORMAT")) {
        measure.format_string = in_.ExpectString("the format");
      } else if (in_.TakeWord(u"TYPE")) {
        constexpr std::array<std::u16string_view, 2> kTypes = {u"DBTYPE_R8", u"DBTYPE_I4"};
        measure.type = static_cast<MeasureType>(in_.ExpectChoice(kTypes, "DBTYPE_R8 or DBTYPE_I4"));
      } else if (in_.TakeWord(u"HIDDEN")) {
        measure.hidden = true;
      } else {
        break;
      }
    }
    cube_.measures.push_back(std::move(measure));
  }

  // COMMAND (CREATE MEMBER [cube].Measures.[name] AS 'formula', FORMAT_STRING = 'format')
  void ParseCommand() {
    in_.Take();
    in_.SetClause(u"COMMAND");
    in_.ExpectPunct(u'(');
    std::size_t command_begin = in_.Peek().begin;
    in_.ExpectWord(u"CREATE");
    in_.ExpectWord(u"MEMBER");
    CalculatedMember calc;
    std::size_t path_begin = in_.Peek().begin;
    std::size_t parent_end = path_begin;
    calc.name = in_.ExpectName("the member's name");
    while (in_.IsPunct(u'.')) {
      parent_end = in_.Take().begin;
      calc.name = in_.ExpectName("a name after '.'");
    }
    calc.parent_path = std::u16string(in_.Source(path_begin, parent_end));
    if (IsMeasureName(calc.name)) in_.FailAt(path_begin, "duplicate measure name");
    in_.ExpectWord(u"AS");
    calc.expression = in_.ExpectString("the member's formula");
    while (in_.TakePunct(u',')) {
      bool is_format = in_.IsWord(u"FORMAT_STRING");
      in_.ExpectName("a property such as FORMAT_STRING");
      in_.ExpectPunct(u'=');
      if (in_.Peek().kind != TokenKind::kString && in_.Peek().kind != TokenKind::kWord) in_.Fail("expected a value");
      std::u16string value = in_.Take().text;
      if (is_format) calc.format_string = std::move(value);
    }
    std::size_t command_end = in_.Peek().begin;
    in_.ExpectPunct(u')');
    calc.command = std::u16string(in_.Source(command_begin, command_end));
    while (!calc.command.empty() && IsSpace(calc.command.back())) calc.command.pop_back();
    cube_.calculated_members.push_back(std::move(calc));
  }

  Parser in_;
  CubeDefinition cube_;
};

InsertTarget ParseTarget(Parser& in) {
  InsertTarget target;
  target.position = in.Peek().begin + 1;
  do {
    const Token& token = in.Peek();
    if (token.kind != TokenKind::kName && token.kind != TokenKind::kWord) in.Fail("expected a target such as [Dimension].[Level]");
    target.parts.push_back({token.text, token.kind == TokenKind::kName});
    in.Take();
  } while (in.TakePunct(u'.'));
  return target;
}

}  // namespace

std::u16string InsertTarget::Text() const {
  std::u16string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += u'.';
    out += part.bracketed ? Bracket(part.text) : part.text;
  }
  return out;
}

CubeDefinition ParseCreateCube(std::u16string_view text) { return CreateCubeParser(text).Parse(); }

InsertStatement ParseInsertInto(std::u16string_view text) {
  Parser in(text, "INSERT INTO");
  InsertStatement statement;
  in.SetClause(u"INSERT INTO");
  in.ExpectWord(u"INSERT");
  in.ExpectWord(u"INTO");
  statement.cube_name = in.ExpectName("the cube's name in brackets");
  in.ExpectPunct(u'(');
  do {
    statement.targets.push_back(ParseTarget(in));
  } while (in.TakePunct(u','));
  in.ExpectPunct(u')');
  in.SetClause(u"SELECT");
  in.ExpectWord(u"SELECT");
  do {
    std::u16string column = in.ExpectName("a column such as Cube.[name]");
    while (in.TakePunct(u'.')) column = in.ExpectName("a column name after '.'");
    statement.columns.push_back(std::move(column));
  } while (in.TakePunct(u','));
  in.SetClause(u"FROM");
  in.ExpectWord(u"FROM");
  statement.table = in.ExpectName("the table's name in brackets");
  in.TakeWord(u"AS");
  if (in.Peek().kind == TokenKind::kWord || in.Peek().kind == TokenKind::kName) statement.alias = in.Take().text;
  in.TakePunct(u';');
  if (!in.AtEnd()) in.Fail("unexpected text after the FROM clause");
  if (statement.targets.size() != statement.columns.size()) {
    in.SetClause(u"SELECT");
    in.FailAt(0, "the INSERT INTO list has " + std::to_string(statement.targets.size()) + " targets but the SELECT list has " +
                     std::to_string(statement.columns.size()) + " columns");
  }
  return statement;
}

}  // namespace pelmaris::olap

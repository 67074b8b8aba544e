/*
 * Turns MDX text into a syntax tree by recursive descent over a token list made beforehand. A
 * Parser is built for each text; the public entry points run it and demand that the text ends
 * where the grammar does. The expression methods call one another from the loosest operator to the
 * tightest, ParseExpr down to ParsePrimary, and brackets, braces and arguments lead back to
 * ParseExpr. They share a cursor, at_, and a nesting counter, depth_. Names are not resolved here,
 * so the tree keeps their text and positions, and errors leave as exceptions, never as a partial
 * tree.
 */
#include "platform/olap/mdx/parser.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/text_codec.h"
#include "platform/olap/mdx/lexer.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap::mdx {

// Two ASCII texts are compared in place; one byte of 0x80 or above on either side sends both
// through UTF-16.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  const auto ascii = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
  };
  // Names compare as the engine's UTF-16 names do, every letter without regard to case.
  if (!ascii(a) || !ascii(b)) return olap::EqualsNoCase(FromUtf8(a), FromUtf8(b));
  // The length test holds only for ASCII, where folding keeps the size. It must stay below the
  // UTF-16 branch, since the two cases of a letter can differ in UTF-8 length.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string MdxText(std::u16string_view text) { return core::Utf16ToWtf8(text); }

// Bytes of multi-byte UTF-8 characters lie outside A to Z, so they pass through unchanged.
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

// A bracketed [ASC] is refused, so a member of that name is not taken for the flag word.
bool IsWord(const Expr& expr, std::string_view word) {
  return expr.kind == ExprKind::kName && expr.segments.size() == 1 &&
         !expr.segments[0].bracketed && EqualsNoCase(expr.segments[0].text, word);
}

namespace {

// Recursion guard: each nesting level costs a few stack frames; 200 levels stay far
// below the default thread stack while no hand-written query comes close.
constexpr int kMaxNesting = 200;

// Member functions written without parentheses after a dot. Any other plain word after a
// dot is a name part (Measures.Sales).
constexpr std::array<std::string_view, 24> kPropertyWords = {
    "Children",   "Members",      "AllMembers", "CurrentMember", "Parent",       "FirstChild",
    "LastChild",  "PrevMember",   "NextMember", "Siblings",      "Level",        "Name",
    "UniqueName", "Caption",      "Dimension",  "Hierarchy",     "DefaultMember", "Count",
    "Value",      "Ordinal",      "FirstSibling", "LastSibling", "Current",      "Levels"};

bool IsPropertyWord(std::string_view word) {
  return std::any_of(kPropertyWords.begin(), kPropertyWords.end(),
                     [&](std::string_view w) { return EqualsNoCase(w, word); });
}

// Wording for error messages. A string token is named by its kind alone, so a long quoted formula
// is not repeated in the message.
std::string Describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::kEnd: return "the end of the text";
    case TokenKind::kBracketed: return "'[" + token.text + "]'";
    case TokenKind::kString: return "a text";
    default: return "'" + token.text + "'";
  }
}

// Reads one token list once, front to back. The list must not be empty, and ExpectEnd succeeds
// only on a kEnd token. tokens_ is not changed after construction, which is why methods may hold a
// Token reference across later Next calls.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  Query ParseQueryText() {
    Query query;
    if (AcceptKeyword("WITH")) ParseWith(query);
    ExpectKeyword("SELECT");
    // The axes may be missing altogether: SELECT FROM [Sales] leaves query.axes empty.
    if (!IsKeyword(Peek(), "FROM")) {
      do {
        query.axes.push_back(ParseAxis());
      } while (AcceptSymbol(","));
    }
    ExpectKeyword("FROM");
    query.cube_name = ParseCubeName();
    if (AcceptKeyword("WHERE")) query.slicer = ParseExpr();
    if (AcceptKeyword("CELL")) {
      ExpectKeyword("PROPERTIES");
      query.cell_properties = ParseCellProperties();
    }
    ExpectEnd();
    // Runs after ExpectEnd, so a syntax error with its position is reported before a complaint
    // about axis numbers.
    OrderAxes(query);
    return query;
  }

  ExprPtr ParseWholeExpression() {
    ExprPtr expr = ParseExpr();
    ExpectEnd();
    return expr;
  }

 private:
  // Looking ahead past the end yields the last token again: with 5 tokens and at_ at 4, Peek(2)
  // still reads token 4.
  const Token& Peek(size_t ahead = 0) const {
    return tokens_[std::min(at_ + ahead, tokens_.size() - 1)];
  }
  // The cursor stops on the last token, so further calls at the end return that token again.
  const Token& Next() {
    const Token& token = tokens_[at_];
    if (at_ + 1 < tokens_.size()) ++at_;
    return token;
  }

  // Only plain identifiers count as keywords, so [FROM] in brackets remains usable as a name.
  static bool IsKeyword(const Token& token, std::string_view word) {
    return token.kind == TokenKind::kIdentifier && EqualsNoCase(token.text, word);
  }
  static bool IsSymbol(const Token& token, std::string_view symbol) {
    return token.kind == TokenKind::kSymbol && token.text == symbol;
  }

  // Consumes the word only on a match, which lets callers try one alternative after another.
  bool AcceptKeyword(std::string_view word) {
    if (!IsKeyword(Peek(), word)) return false;
    Next();
    return true;
  }
  bool AcceptSymbol(std::string_view symbol) {
    if (!IsSymbol(Peek(), symbol)) return false;
    Next();
    return true;
  }
  // Reports the token at the cursor, so it has to be called before the offending token is
  // consumed.
  [[noreturn]] void Fail(const std::string& expected) const {
    throw SyntaxError(Peek().pos, "expected " + expected + " instead of " + Describe(Peek()));
  }
  void ExpectKeyword(std::string_view word) {
    if (!AcceptKeyword(word)) Fail(std::string(word));
  }
  void ExpectSymbol(std::string_view symbol) {
    if (!AcceptSymbol(symbol)) Fail("'" + std::string(symbol) + "'");
  }
  void ExpectEnd() {
    if (Peek().kind != TokenKind::kEnd) Fail("the end of the query");
  }

  // ---- WITH ----

  void ParseWith(Query& query) {
    // At least one definition must follow WITH. Definitions have no separator, so the loop goes on
    // only while the next word starts another one.
    do {
      if (AcceptKeyword("MEMBER")) {
        query.members.push_back(ParseMemberDef());
      } else if (AcceptKeyword("SET")) {
        query.sets.push_back(ParseSetDef());
      } else {
        Fail("MEMBER or SET");
      }
    } while (IsKeyword(Peek(), "MEMBER") || IsKeyword(Peek(), "SET"));
  }

  // Unlike ParsePostfix, this takes property words as ordinary name parts: Measures.Value becomes
  // two segments here, not a member function.
  std::vector<NameSegment> ParseDefinedName() {
    std::vector<NameSegment> name;
    do {
      const Token& token = Peek();
      if (token.kind != TokenKind::kBracketed && token.kind != TokenKind::kIdentifier) Fail("a name");
      name.push_back({token.text, token.kind == TokenKind::kBracketed, false});
      Next();
    } while (AcceptSymbol("."));
    return name;
  }

  // AS 'formula' or AS formula; a quoted formula is parsed on its own.
  ExprPtr ParseFormula() {
    ExpectKeyword("AS");
    // An unquoted formula ends where ParseExpr finds no further operator, for example at a comma
    // or at SELECT.
    if (Peek().kind != TokenKind::kString) return ParseExpr();
    const Token& token = Next();
    SourcePos inner = token.pos;
    // One column further skips the opening quote, so that errors inside the formula point into the
    // outer text.
    ++inner.column;
    Parser nested(Tokenize(token.text, inner));
    // The nested parser goes on from the current count, so its levels add to those already open.
    nested.depth_ = depth_;
    return nested.ParseWholeExpression();
  }

  CalculatedMemberDef ParseMemberDef() {
    CalculatedMemberDef def;
    def.pos = Peek().pos;
    def.name = ParseDefinedName();
    def.formula = ParseFormula();
    // Three tokens are checked before the comma is taken. A comma without a following name and '='
    // stays unread, and ParseQueryText then fails on it where it expects SELECT.
    while (IsSymbol(Peek(), ",") && Peek(1).kind == TokenKind::kIdentifier && IsSymbol(Peek(2), "=")) {
      Next();
      const std::string property = Next().text;
      Next();
      const Token& value = Peek();
      if (EqualsNoCase(property, "FORMAT_STRING")) {
        if (value.kind != TokenKind::kString) Fail("a format text");
        def.format_string = value.text;
        Next();
      } else if (EqualsNoCase(property, "SOLVE_ORDER")) {
        // The sign is a token of its own, so it is read before the number.
        const bool negative = AcceptSymbol("-");
        if (Peek().kind != TokenKind::kNumber) Fail("a number");
        // Clamping comes before the cast because converting a double outside the range of int is
        // undefined. 5e9 becomes 1000000, and 2.7 is cut to 2.
        const double number = std::clamp(Next().number, -1e6, 1e6);
        def.solve_order = static_cast<int>(negative ? -number : number);
      } else {
        ParseExpr();  // other cell properties are accepted and have no effect here
      }
    }
    return def;
  }

  NamedSetDef ParseSetDef() {
    NamedSetDef def;
    def.pos = Peek().pos;
    // Only the last segment names the set: [Sales].[Top] is stored as Top.
    def.name = ParseDefinedName().back().text;
    def.formula = ParseFormula();
    return def;
  }

  // ---- axes ----

  AxisDef ParseAxis() {
    AxisDef axis;
    if (AcceptKeyword("NON")) {
      ExpectKeyword("EMPTY");
      axis.non_empty = true;
    }
    // ParseExpr stops by itself at DIMENSION or ON, as neither is an operator.
    axis.set = ParseExpr();
    if (AcceptKeyword("DIMENSION")) {
      ExpectKeyword("PROPERTIES");
      axis.dimension_properties = ParsePropertyList();
    }
    ExpectKeyword("ON");
    axis.number = ParseAxisNumber();
    return axis;
  }

  std::vector<PropertyRef> ParsePropertyList() {
    std::vector<PropertyRef> list;
    do {
      PropertyRef property;
      property.pos = Peek().pos;
      // ParsePostfix is enough for a path and takes no operators. It may return a member function,
      // which FlattenName turns back into plain names.
      if (!FlattenName(*ParsePostfix(), property.path)) {
        throw SyntaxError(property.pos, "expected the name of a member property");
      }
      list.push_back(std::move(property));
    } while (AcceptSymbol(","));
    return list;
  }

  // [Dim].[Level].Name parses as a member function; as a property it is a plain path.
  static bool FlattenName(const Expr& expr, std::vector<std::string>& path) {
    // For [Time].[Month].Name the tree is a property "Name" over a two-segment name; the recursion
    // adds Time and Month first, then Name. When the result is false, path is left as it was.
    if (expr.kind == ExprKind::kName) {
      for (const NameSegment& segment : expr.segments) path.push_back(segment.text);
      return true;
    }
    if (expr.kind != ExprKind::kProperty || expr.has_parens || !FlattenName(*expr.args[0], path)) return false;
    path.push_back(expr.text);
    return true;
  }

  std::vector<std::string> ParseCellProperties() {
    static constexpr std::array<std::string_view, 4> kCellProperties = {"VALUE", "FORMATTED_VALUE", "FORMAT_STRING",
                                                                        "CELL_ORDINAL"};
    std::vector<std::string> names;
    do {
      const Token& token = Peek();
      if (token.kind != TokenKind::kIdentifier && token.kind != TokenKind::kBracketed) Fail("a cell property name");
      const auto known = std::find_if(kCellProperties.begin(), kCellProperties.end(),
                                      [&](std::string_view name) { return EqualsNoCase(name, token.text); });
      if (known == kCellProperties.end()) {
        throw SyntaxError(token.pos, "unknown cell property '" + token.text +
                                         "' (known are VALUE, FORMATTED_VALUE, FORMAT_STRING and CELL_ORDINAL)");
      }
      // Stores the table's spelling, so the list holds upper case however the query wrote it.
      names.emplace_back(*known);
      Next();
    } while (AcceptSymbol(","));
    return names;
  }

  // MDX numbers its axes 0 to 127; a fraction names none of them.
  static int AxisNumber(const Token& token) {
    constexpr double kAxisLimit = 128;
    // Must precede the cast below. The negated range test also refuses NaN, and floor refuses 1.5.
    // Numbers from 3 to 127 pass here and are turned down later by OrderAxes.
    if (!(token.number >= 0 && token.number < kAxisLimit) || token.number != std::floor(token.number)) {
      throw SyntaxError(token.pos, "an axis number is a whole number from 0 to 127, not " + token.text);
    }
    return static_cast<int>(token.number);
  }

  int ParseAxisNumber() {
    static constexpr std::array<std::string_view, 5> kAxisNames = {"COLUMNS", "ROWS", "PAGES",
                                                                     "CHAPTERS", "SECTIONS"};
    if (Peek().kind == TokenKind::kNumber) return AxisNumber(Next());
    // The index in the table is the axis number: COLUMNS gives 0, ROWS gives 1.
    for (size_t i = 0; i < kAxisNames.size(); ++i) {
      if (AcceptKeyword(kAxisNames[i])) return static_cast<int>(i);
    }
    if (AcceptKeyword("AXIS")) {
      ExpectSymbol("(");
      if (Peek().kind != TokenKind::kNumber) Fail("an axis number");
      const int number = AxisNumber(Next());
      ExpectSymbol(")");
      return number;
    }
    Fail("an axis name (COLUMNS, ROWS, PAGES or a number)");
  }

  // The engine answers up to three axes, numbered from 0 without gaps.
  static void OrderAxes(Query& query) {
    constexpr int kMaxAxes = 3;
    // Sorting lets a query write ROWS before COLUMNS. Afterwards axis i must carry number i, which
    // catches gaps and repeats alike: 0, 2 and 0, 0 both fail at i = 1. No axes at all is
    // accepted.
    std::sort(query.axes.begin(), query.axes.end(),
              [](const AxisDef& a, const AxisDef& b) { return a.number < b.number; });
    if (query.axes.size() > kMaxAxes) {
      throw MdxError("A query can have at most " + std::to_string(kMaxAxes) + " axes.");
    }
    for (size_t i = 0; i < query.axes.size(); ++i) {
      if (query.axes[i].number != static_cast<int>(i)) {
        throw MdxError("Axis numbers must start at 0 and follow each other without gaps or repeats.");
      }
    }
  }

  std::string ParseCubeName() {
    // One token only: after a dotted cube name the dot stays unread and fails in ParseQueryText.
    const Token& token = Peek();
    if (token.kind != TokenKind::kBracketed && token.kind != TokenKind::kIdentifier) Fail("a cube name");
    Next();
    return token.text;
  }

  // ---- expressions ----

  struct DepthGuard {
    // Counts guards, not brackets. Each pair of parentheses passes through ParseExpr and
    // ParsePrimary and so costs two: n pairs around a number reach 2n + 2, which allows 99 pairs.
    // If the constructor throws, the destructor does not run and depth_ stays raised, but the
    // exception ends the parse anyway.
    explicit DepthGuard(Parser& parser) : parser_(parser) {
      if (++parser_.depth_ > kMaxNesting) {
        throw SyntaxError(parser_.Peek().pos,
                          "expression nested too deeply (limit is " + std::to_string(kMaxNesting) + ")");
      }
    }
    ~DepthGuard() { --parser_.depth_; }
    Parser& parser_;
  };

  static ExprPtr MakeBinary(SourcePos pos, std::string op, ExprPtr left, ExprPtr right) {
    auto expr = std::make_shared<Expr>();
    expr->kind = ExprKind::kBinary;
    expr->pos = pos;
    expr->text = std::move(op);
    expr->args = {std::move(left), std::move(right)};
    return expr;
  }

  static ExprPtr MakeUnary(SourcePos pos, std::string op, ExprPtr operand) {
    auto expr = std::make_shared<Expr>();
    expr->kind = ExprKind::kUnary;
    expr->pos = pos;
    expr->text = std::move(op);
    expr->args = {std::move(operand)};
    return expr;
  }

  // OR and XOR share the loosest level and group from the left: a OR b XOR c is (a OR b) XOR c.
  ExprPtr ParseExpr() {
    DepthGuard guard(*this);
    ExprPtr left = ParseAnd();
    while (IsKeyword(Peek(), "OR") || IsKeyword(Peek(), "XOR")) {
      const Token& op = Next();
      // The tree gets one fixed spelling, whatever case the query used.
      std::string name = EqualsNoCase(op.text, "OR") ? "OR" : "XOR";
      left = MakeBinary(op.pos, std::move(name), left, ParseAnd());
    }
    return left;
  }

  ExprPtr ParseAnd() {
    ExprPtr left = ParseNot();
    while (IsKeyword(Peek(), "AND")) {
      const SourcePos pos = Next().pos;
      left = MakeBinary(pos, "AND", left, ParseNot());
    }
    return left;
  }

  // NOT binds looser than comparisons, so NOT a = b means NOT (a = b). It needs its own guard
  // because a run of NOTs recurses here without passing through ParseExpr.
  ExprPtr ParseNot() {
    if (IsKeyword(Peek(), "NOT")) {
      DepthGuard guard(*this);
      const SourcePos pos = Next().pos;
      return MakeUnary(pos, "NOT", ParseNot());
    }
    return ParseComparison();
  }

  ExprPtr ParseComparison() {
    ExprPtr left = ParseAdditive();
    static constexpr std::array<std::string_view, 6> kOps = {"=", "<>", "<", ">", "<=", ">="};
    // Chains group from the left: a < b = c is (a < b) = c. IS is an identifier, so it is tested
    // before the check for symbols.
    for (;;) {
      const Token& token = Peek();
      if (IsKeyword(token, "IS")) {
        Next();
        left = MakeBinary(token.pos, "IS", left, ParseAdditive());
        continue;
      }
      if (token.kind != TokenKind::kSymbol ||
          std::find(kOps.begin(), kOps.end(), token.text) == kOps.end()) {
        return left;
      }
      Next();
      left = MakeBinary(token.pos, token.text, left, ParseAdditive());
    }
  }

  ExprPtr ParseAdditive() {
    ExprPtr left = ParseMultiplicative();
    while (IsSymbol(Peek(), "+") || IsSymbol(Peek(), "-")) {
      const Token& op = Next();
      left = MakeBinary(op.pos, op.text, left, ParseMultiplicative());
    }
    return left;
  }

  ExprPtr ParseMultiplicative() {
    ExprPtr left = ParseUnary();
    while (IsSymbol(Peek(), "*") || IsSymbol(Peek(), "/")) {
      const Token& op = Next();
      left = MakeBinary(op.pos, op.text, left, ParseUnary());
    }
    return left;
  }

  // A sign binds tighter than '*' but looser than ':', so -a * b is (-a) * b while -a:b is -(a:b).
  // A plus sign leaves no node. The guard covers runs of signs, which recurse only here.
  ExprPtr ParseUnary() {
    if (IsSymbol(Peek(), "-") || IsSymbol(Peek(), "+")) {
      DepthGuard guard(*this);
      const Token& op = Next();
      ExprPtr operand = ParseUnary();
      return op.text == "-" ? MakeUnary(op.pos, "-", operand) : operand;
    }
    return ParseRange();
  }

  ExprPtr ParseRange() {
    ExprPtr left = ParsePostfix();
    // An if and not a loop: a range has two ends, and the second colon of a:b:c stays unread for
    // the caller to refuse.
    if (IsSymbol(Peek(), ":")) {
      const SourcePos pos = Next().pos;
      left = MakeBinary(pos, ":", left, ParsePostfix());
    }
    return left;
  }

  // Works from left to right, growing a name or wrapping the result in a member function.
  // [Time].[Y1].Children.Count gives a two-segment name, then Children around it, then Count
  // around that. Once a function has been wrapped, only identifiers may follow a dot, so a
  // bracketed part there is an error.
  ExprPtr ParsePostfix() {
    ExprPtr expr = ParsePrimary();
    while (IsSymbol(Peek(), ".")) {
      const SourcePos dot = Next().pos;
      const Token& token = Peek();
      const bool is_name = expr->kind == ExprKind::kName;
      if (token.kind == TokenKind::kBracketed && is_name) {
        AppendSegment(expr, {token.text, true, false});
        Next();
      } else if (IsSymbol(token, "&") && Peek(1).kind == TokenKind::kBracketed && is_name) {
        Next();
        AppendSegment(expr, {Next().text, true, true});
      } else if (token.kind == TokenKind::kIdentifier) {
        Next();
        // Parentheses make the word a function whether or not it is in kPropertyWords; without
        // them an unlisted word after a name extends that name.
        const bool call = IsSymbol(Peek(), "(");
        if (!call && is_name && !IsPropertyWord(token.text)) {
          AppendSegment(expr, {token.text, false, false});
          continue;
        }
        auto property = std::make_shared<Expr>();
        property->kind = ExprKind::kProperty;
        property->pos = dot;
        property->text = token.text;
        // The expression before the dot is args[0], so the first written argument is args[1].
        // FlattenName relies on this order.
        property->args.push_back(expr);
        if (call) {
          property->has_parens = true;
          ParseArguments(property->args);
        }
        expr = property;
      } else {
        Fail("a name or member function after '.'");
      }
    }
    return expr;
  }

  // Extends a copy, so anyone still holding the earlier pointer does not see the name grow.
  static void AppendSegment(ExprPtr& expr, NameSegment segment) {
    auto copy = std::make_shared<Expr>(*expr);
    copy->segments.push_back(std::move(segment));
    expr = copy;
  }

  // '(' already next; reads arguments up to the closing ')'. An argument may be left out
  // between two commas.
  void ParseArguments(std::vector<ExprPtr>& args) {
    ExpectSymbol("(");
    if (AcceptSymbol(")")) return;
    do {
      // For f(a,,b) the second comma is seen where an argument should start, so an omitted node is
      // added; continue then jumps to the loop condition, which consumes that comma. In f(a,) the
      // next token is ')', and ParseExpr fails.
      if (IsSymbol(Peek(), ",")) {
        auto omitted = std::make_shared<Expr>();
        omitted->kind = ExprKind::kOmitted;
        omitted->pos = Peek().pos;
        args.push_back(omitted);
        continue;
      }
      args.push_back(ParseExpr());
    } while (AcceptSymbol(","));
    ExpectSymbol(")");
  }

  ExprPtr ParsePrimary() {
    DepthGuard guard(*this);
    const Token& token = Peek();
    auto expr = std::make_shared<Expr>();
    expr->pos = token.pos;
    switch (token.kind) {
      case TokenKind::kNumber:
        expr->kind = ExprKind::kNumber;
        expr->number = token.number;
        Next();
        return expr;
      case TokenKind::kString:
        expr->kind = ExprKind::kString;
        expr->text = token.text;
        Next();
        return expr;
      case TokenKind::kBracketed:
        expr->kind = ExprKind::kName;
        expr->segments.push_back({token.text, true, false});
        Next();
        return expr;
      case TokenKind::kIdentifier:
        Next();
        // The test for a call comes first, so reserved words are refused only where no '('
        // follows.
        if (IsSymbol(Peek(), "(")) {
          expr->kind = ExprKind::kCall;
          expr->text = token.text;
          ParseArguments(expr->args);
        } else {
          if (IsReservedWord(token.text)) {
            throw SyntaxError(token.pos, "expected an expression instead of '" + token.text + "'");
          }
          expr->kind = ExprKind::kName;
          expr->segments.push_back({token.text, false, false});
        }
        return expr;
      case TokenKind::kSymbol:
        // The opening symbol is still unread here, since both methods take its position from their
        // own Next call.
        if (token.text == "(") return ParseParenthesized();
        if (token.text == "{") return ParseBraces();
        // A name may begin with a key, as in &[1].
        if (token.text == "&" && Peek(1).kind == TokenKind::kBracketed) {
          Next();
          expr->kind = ExprKind::kName;
          expr->segments.push_back({Next().text, true, true});
          return expr;
        }
        break;
      case TokenKind::kEnd:
        break;
    }
    // Reached with nothing consumed, so the message describes the token that did not fit.
    Fail("an expression");
  }

  // Words that end an expression; seeing one where an operand belongs is a syntax error.
  static bool IsReservedWord(std::string_view word) {
    static constexpr std::array<std::string_view, 9> kReserved = {
        "SELECT", "FROM", "WHERE", "ON", "WITH", "MEMBER", "AS", "NON", "EMPTY"};
    return std::any_of(kReserved.begin(), kReserved.end(),
                       [&](std::string_view w) { return EqualsNoCase(w, word); });
  }

  ExprPtr ParseParenthesized() {
    const SourcePos pos = Next().pos;
    std::vector<ExprPtr> items;
    do {
      items.push_back(ParseExpr());
    } while (AcceptSymbol(","));
    ExpectSymbol(")");
    // Parentheses around one expression only group: (a) returns a itself, and (a, b) makes a
    // tuple. Empty parentheses have failed in ParseExpr by now.
    if (items.size() == 1) return items[0];
    auto tuple = std::make_shared<Expr>();
    tuple->kind = ExprKind::kTuple;
    tuple->pos = pos;
    tuple->args = std::move(items);
    return tuple;
  }

  ExprPtr ParseBraces() {
    auto set = std::make_shared<Expr>();
    set->kind = ExprKind::kSet;
    set->pos = Next().pos;
    // {} is a valid empty set. Unlike parentheses, braces around one item keep their node.
    if (AcceptSymbol("}")) return set;
    do {
      set->args.push_back(ParseExpr());
    } while (AcceptSymbol(","));
    ExpectSymbol("}");
    return set;
  }

  std::vector<Token> tokens_;
  // Index of the next unread token; it never passes the last one.
  size_t at_ = 0;
  // Number of DepthGuards now open, plus the count taken over from an outer parser.
  int depth_ = 0;
};

}  // namespace

Query ParseQuery(std::string_view text) { return Parser(Tokenize(text)).ParseQueryText(); }

ExprPtr ParseExpression(std::string_view text) {
  return Parser(Tokenize(text)).ParseWholeExpression();
}

}  // namespace pelmaris::olap::mdx

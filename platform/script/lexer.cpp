#include "platform/script/lexer.h"

#include <cmath>

#include "platform/core/ascii.h"
#include "platform/core/dispatch.h"
#include "platform/script/script_error.h"

namespace pelmaris::script {

std::u16string FoldCase(std::u16string_view text) { return core::FoldMemberName(text); }

namespace {

// Characters of script text per token, a low guess: room reserved and never used is never
// touched, so it costs no memory.
constexpr std::size_t kCharsPerToken = 4;

bool IsIdentStart(char16_t ch) {
  return core::IsAsciiLetter(ch) || (ch >= 0xC0 && ch != 0xD7 && ch != 0xF7 && ch < 0x2000);
}
bool IsIdentPart(char16_t ch) { return IsIdentStart(ch) || core::IsAsciiDigit(ch) || ch == u'_'; }
bool IsHexDigit(char16_t ch) { return core::IsAsciiDigit(ch) || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F'); }
bool IsBlank(char16_t ch) { return ch == u' ' || ch == u'\t' || ch == 0xA0 || ch == 0xFEFF; }

class Lexer {
 public:
  // Growing the list would copy it, each copy touching fresh memory, whose first use costs more
  // than the tokens themselves.
  explicit Lexer(std::u16string_view text) : text_(text) { tokens_.reserve(text.size() / kCharsPerToken + 2); }

  std::vector<Token> Run() {
    while (pos_ < text_.size()) {
      char16_t ch = text_[pos_];
      if (IsBlank(ch)) {
        Advance();
        space_ = true;
        continue;
      }
      if (ch == u'\r' || ch == u'\n') {
        EndOfLine();
        continue;
      }
      if (ch == u'\'') {
        SkipComment();
        continue;
      }
      if (ch == u'_' && ContinuationFollows()) continue;
      Token token = Start();
      if (IsIdentStart(ch)) {
        ReadIdentifier(token);
        if (token.folded == u"rem" && AtStatementStart()) {
          SkipComment();
          continue;
        }
      } else if (ch == u'[') {
        ReadBracketed(token);
      } else if (core::IsAsciiDigit(ch) || (ch == u'.' && pos_ + 1 < text_.size() && core::IsAsciiDigit(text_[pos_ + 1]) && (space_ || !AfterOperand()))) {
        ReadNumber(token);
      } else if (ch == u'&' && RadixNumberFollows()) {
        ReadRadixNumber(token);
      } else if (ch == u'"') {
        ReadString(token);
      } else if (ch == u'#' && (space_ || !AfterOperand())) {  // "Show #1/2/2000#": '#' is no operator
        ReadDate(token);
      } else if (ch == u':') {
        Advance();
        token.kind = TokenKind::EndOfStatement;
        token.text = u":";
      } else {
        ReadOperator(token);
      }
      tokens_.push_back(std::move(token));
      space_ = false;
    }
    Token end = Start();
    end.kind = TokenKind::EndOfStatement;
    tokens_.push_back(end);
    end.kind = TokenKind::EndOfFile;
    tokens_.push_back(end);
    return std::move(tokens_);
  }

 private:
  Token Start() const {
    Token token;
    token.line = line_;
    token.column = static_cast<int>(pos_ - line_start_) + 1;
    token.space_before = space_;
    return token;
  }

  void Advance() { ++pos_; }

  [[noreturn]] void Fail(const char16_t* text) const {
    throw CompileError(line_, static_cast<int>(pos_ - line_start_) + 1, text);
  }

  bool AtStatementStart() const { return tokens_.empty() || tokens_.back().kind == TokenKind::EndOfStatement; }

  // True when the previous token ends an operand, so '.' is a member dot and '#' right after it
  // cannot start a date literal.
  bool AfterOperand() const {
    if (tokens_.empty()) return false;
    const Token& last = tokens_.back();
    if (last.kind == TokenKind::Operator) return last.text == u")";
    if (last.kind == TokenKind::Identifier) return !space_ || !IsOperatorWord(last.folded);
    return last.kind != TokenKind::EndOfStatement;
  }

  static bool IsOperatorWord(const std::u16string& word) {
    return word == u"and" || word == u"or" || word == u"not" || word == u"xor" || word == u"mod" ||
           word == u"eqv" || word == u"imp" || word == u"is" || word == u"to" || word == u"then" ||
           word == u"step" || word == u"case" || word == u"if" || word == u"elseif" || word == u"while" ||
           word == u"until" || word == u"in" || word == u"call";
  }

  void EndOfLine() {
    Token token = Start();
    token.kind = TokenKind::EndOfStatement;
    token.text = u"\n";
    if (text_[pos_] == u'\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\n') ++pos_;
    ++pos_;
    tokens_.push_back(token);
    ++line_;
    line_start_ = pos_;
    space_ = false;
  }

  void SkipComment() {
    while (pos_ < text_.size() && text_[pos_] != u'\r' && text_[pos_] != u'\n') ++pos_;
  }

  // "_" after a blank and before the line end joins the next line to this one.
  bool ContinuationFollows() {
    std::size_t next = pos_ + 1;
    while (next < text_.size() && IsBlank(text_[next])) ++next;
    if (next < text_.size() && text_[next] != u'\r' && text_[next] != u'\n') return false;
    pos_ = next;
    if (pos_ < text_.size()) {
      if (text_[pos_] == u'\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\n') ++pos_;
      ++pos_;
    }
    ++line_;
    line_start_ = pos_;
    space_ = true;
    return true;
  }

  void ReadIdentifier(Token& token) {
    std::size_t start = pos_;
    while (pos_ < text_.size() && IsIdentPart(text_[pos_])) ++pos_;
    token.kind = TokenKind::Identifier;
    token.text = std::u16string(text_.substr(start, pos_ - start));
    token.folded = FoldCase(token.text);
  }

  void ReadBracketed(Token& token) {
    std::size_t start = ++pos_;
    while (pos_ < text_.size() && text_[pos_] != u']' && text_[pos_] != u'\r' && text_[pos_] != u'\n') ++pos_;
    if (pos_ >= text_.size() || text_[pos_] != u']') Fail(u"Expected ']'");
    token.kind = TokenKind::Identifier;
    token.text = std::u16string(text_.substr(start, pos_ - start));
    token.folded = FoldCase(token.text);
    token.bracketed = true;
    ++pos_;
  }

  void ReadNumber(Token& token) {
    std::size_t start = pos_;
    bool real = false;
    while (pos_ < text_.size() && core::IsAsciiDigit(text_[pos_])) ++pos_;
    if (pos_ < text_.size() && text_[pos_] == u'.') {
      real = true;
      ++pos_;
      while (pos_ < text_.size() && core::IsAsciiDigit(text_[pos_])) ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == u'e' || text_[pos_] == u'E')) {
      std::size_t save = pos_++;
      if (pos_ < text_.size() && (text_[pos_] == u'+' || text_[pos_] == u'-')) ++pos_;
      if (pos_ < text_.size() && core::IsAsciiDigit(text_[pos_])) {
        real = true;
        while (pos_ < text_.size() && core::IsAsciiDigit(text_[pos_])) ++pos_;
      } else {
        pos_ = save;
      }
    }
    std::string ascii;
    for (std::size_t i = start; i < pos_; ++i) ascii.push_back(static_cast<char>(text_[i]));
    token.number = std::strtod(ascii.c_str(), nullptr);
    if (std::isinf(token.number)) Fail(u"Syntax error");
    token.kind = real || token.number > 2147483647.0 ? TokenKind::Real : TokenKind::Integer;
    token.text = std::u16string(text_.substr(start, pos_ - start));
    if (pos_ < text_.size() && (text_[pos_] == u'&' || text_[pos_] == u'#' || text_[pos_] == u'!' || text_[pos_] == u'@' || text_[pos_] == u'%')) {
      // type suffixes are not part of the language here; '&' after a number is concatenation
      if (text_[pos_] != u'&' && text_[pos_] != u'#') Fail(u"Expected end of statement");
    }
    if (pos_ < text_.size() && IsIdentStart(text_[pos_])) Fail(u"Expected end of statement");
  }

  // "&H" starts a number only when a digit of its base follows, and the digits end where
  // the first other character stands: "(&h01or&h02)" is 1 Or 2, "&hi" is '&' and a name.
  bool RadixNumberFollows() const {
    if (pos_ + 2 >= text_.size()) return false;
    const char16_t kind = text_[pos_ + 1];
    const char16_t digit = text_[pos_ + 2];
    if (kind == u'H' || kind == u'h') return IsHexDigit(digit);
    return (kind == u'O' || kind == u'o') && digit >= u'0' && digit <= u'7';
  }

  void ReadRadixNumber(Token& token) {
    std::size_t start = pos_;
    pos_ += 2;
    bool hex = text_[pos_ - 1] == u'H' || text_[pos_ - 1] == u'h';
    std::uint64_t value = 0;
    int digits = 0;
    while (pos_ < text_.size()) {
      char16_t ch = text_[pos_];
      int digit = -1;
      if (core::IsAsciiDigit(ch)) digit = ch - u'0';
      else if (hex && ch >= u'a' && ch <= u'f') digit = ch - u'a' + 10;
      else if (hex && ch >= u'A' && ch <= u'F') digit = ch - u'A' + 10;
      if (digit < 0 || (!hex && digit > 7)) break;
      value = value * (hex ? 16 : 8) + static_cast<std::uint64_t>(digit);
      if (value > 0xFFFFFFFFull) Fail(u"Syntax error");
      ++digits;
      ++pos_;
    }
    if (digits == 0) Fail(u"Syntax error");
    const bool long_suffix = pos_ < text_.size() && text_[pos_] == u'&';
    if (long_suffix) ++pos_;
    // Up to 16 bits reads as 16-bit two's complement, up to 32 bits (or with the Long suffix)
    // as 32-bit: &HFFFF is -1, &HFFFF& is 65535.
    if (value <= 0xFFFF && !long_suffix) {
      token.number = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    } else {
      token.number = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    token.kind = TokenKind::Integer;
    token.text = std::u16string(text_.substr(start, pos_ - start));
  }

  void ReadString(Token& token) {
    ++pos_;
    std::u16string value;
    while (true) {
      if (pos_ >= text_.size() || text_[pos_] == u'\r' || text_[pos_] == u'\n') Fail(u"Unterminated string constant");
      char16_t ch = text_[pos_++];
      if (ch == u'"') {
        if (pos_ < text_.size() && text_[pos_] == u'"') {
          value.push_back(u'"');
          ++pos_;
          continue;
        }
        break;
      }
      value.push_back(ch);
    }
    token.kind = TokenKind::String;
    token.text = std::move(value);
  }

  void ReadDate(Token& token) {
    ++pos_;
    std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != u'#' && text_[pos_] != u'\r' && text_[pos_] != u'\n') ++pos_;
    if (pos_ >= text_.size() || text_[pos_] != u'#') Fail(u"Syntax error");
    token.kind = TokenKind::Date;
    token.text = std::u16string(text_.substr(start, pos_ - start));
    ++pos_;
  }

  void ReadOperator(Token& token) {
    static const char16_t* const kTwoChar[] = {u"<>", u"<=", u">=", u"=<", u"=>", u"><"};
    token.kind = TokenKind::Operator;
    if (pos_ + 1 < text_.size()) {
      std::u16string pair(text_.substr(pos_, 2));
      for (const char16_t* op : kTwoChar) {
        if (pair == op) {
          token.text = pair == u"=<" ? u"<=" : pair == u"=>" ? u">=" : pair == u"><" ? u"<>" : pair;
          pos_ += 2;
          return;
        }
      }
    }
    char16_t ch = text_[pos_];
    static const std::u16string_view kSingle = u"+-*/\\^&=<>(),.";
    if (kSingle.find(ch) == std::u16string_view::npos) Fail(u"Invalid character");
    token.text = std::u16string(1, ch);
    ++pos_;
  }

  std::u16string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_start_ = 0;
  int line_ = 1;
  bool space_ = false;
  std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> Tokenize(std::u16string_view text) { return Lexer(text).Run(); }

}  // namespace pelmaris::script

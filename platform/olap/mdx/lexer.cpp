#include "platform/olap/mdx/lexer.h"

#include "platform/core/cstring.h"
#include "platform/core/text_codec.h"

namespace pelmaris::olap::mdx {

MdxError SyntaxError(SourcePos pos, const std::string& what) {
  return MdxError("Syntax error at line " + std::to_string(pos.line) + ", column " +
                  std::to_string(pos.column) + ": " + what);
}

namespace {

bool IsIdentStart(unsigned char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_' || ch >= 0x80;
}

bool IsIdentPart(unsigned char ch) {
  return IsIdentStart(ch) || (ch >= '0' && ch <= '9') || ch == '$';
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

class Scanner {
 public:
  Scanner(std::string_view text, SourcePos start) : text_(text), pos_(start) {}

  std::vector<Token> Run() {
    std::vector<Token> tokens;
    for (;;) {
      SkipBlanksAndComments();
      Token token;
      token.pos = pos_;
      if (at_ >= text_.size()) {
        tokens.push_back(token);
        return tokens;
      }
      ReadToken(token);
      tokens.push_back(std::move(token));
    }
  }

 private:
  char Peek(size_t ahead = 0) const {
    return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
  }

  // Columns count characters: UTF-8 continuation bytes do not move the column.
  void Advance() {
    const unsigned char ch = static_cast<unsigned char>(text_[at_++]);
    if (ch == '\n') {
      ++pos_.line;
      pos_.column = 1;
    } else if ((ch & 0xC0) != 0x80 && ch != '\r') {
      ++pos_.column;
    }
  }

  void SkipBlanksAndComments() {
    while (at_ < text_.size()) {
      const char ch = Peek();
      if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f' || ch == '\v') {
        Advance();
      } else if ((ch == '-' && Peek(1) == '-') || (ch == '/' && Peek(1) == '/')) {
        while (at_ < text_.size() && Peek() != '\n') Advance();
      } else if (ch == '/' && Peek(1) == '*') {
        const SourcePos start = pos_;
        Advance();
        Advance();
        while (at_ < text_.size() && !(Peek() == '*' && Peek(1) == '/')) Advance();
        if (at_ >= text_.size()) throw SyntaxError(start, "comment not closed");
        Advance();
        Advance();
      } else {
        return;
      }
    }
  }

  void ReadToken(Token& token) {
    const char ch = Peek();
    if (ch == '[') return ReadBracketed(token);
    if (ch == '\'' || ch == '"') return ReadString(token, ch);
    if (IsDigit(ch) || (ch == '.' && IsDigit(Peek(1)))) return ReadNumber(token);
    if (IsIdentStart(static_cast<unsigned char>(ch))) return ReadIdentifier(token);
    ReadSymbol(token);
  }

  // "]]" inside brackets stands for one "]".
  void ReadBracketed(Token& token) {
    token.kind = TokenKind::kBracketed;
    Advance();
    for (;;) {
      if (at_ >= text_.size()) throw SyntaxError(token.pos, "name not closed by ']'");
      const char ch = Peek();
      if (ch == ']') {
        Advance();
        if (Peek() != ']') return;
      }
      token.text += Peek();
      Advance();
    }
  }

  void ReadString(Token& token, char quote) {
    token.kind = TokenKind::kString;
    Advance();
    for (;;) {
      if (at_ >= text_.size()) throw SyntaxError(token.pos, "text not closed by " + std::string(1, quote));
      const char ch = Peek();
      if (ch == quote) {
        Advance();
        if (Peek() != quote) return;
      }
      token.text += Peek();
      Advance();
    }
  }

  void ReadNumber(Token& token) {
    token.kind = TokenKind::kNumber;
    const size_t start = at_;
    while (IsDigit(Peek())) Advance();
    if (Peek() == '.' && IsDigit(Peek(1))) {
      Advance();
      while (IsDigit(Peek())) Advance();
    }
    if ((Peek() == 'e' || Peek() == 'E') &&
        (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
      Advance();
      Advance();
      while (IsDigit(Peek())) Advance();
    }
    token.text = std::string(text_.substr(start, at_ - start));
    token.number = _wtof(core::Utf8ToUtf16(token.text).c_str());  // '.' whatever the process locale
  }

  void ReadIdentifier(Token& token) {
    token.kind = TokenKind::kIdentifier;
    const size_t start = at_;
    while (at_ < text_.size() && IsIdentPart(static_cast<unsigned char>(Peek()))) Advance();
    token.text = std::string(text_.substr(start, at_ - start));
  }

  void ReadSymbol(Token& token) {
    token.kind = TokenKind::kSymbol;
    const char ch = Peek();
    static constexpr std::string_view kSingle = "(){},.:+-*/=<>&";
    if (kSingle.find(ch) == std::string_view::npos) {
      throw SyntaxError(pos_, "unexpected character '" + std::string(1, ch) + "'");
    }
    token.text = std::string(1, ch);
    Advance();
    if ((ch == '<' && (Peek() == '=' || Peek() == '>')) || (ch == '>' && Peek() == '=')) {
      token.text += Peek();
      Advance();
    }
  }

  std::string_view text_;
  size_t at_ = 0;
  SourcePos pos_;
};

}  // namespace

std::vector<Token> Tokenize(std::string_view text, SourcePos start) {
  return Scanner(text, start).Run();
}

}  // namespace pelmaris::olap::mdx

#pragma once
// Splits script text into tokens. Statement ends (line ends and ':') are tokens; comments
// and line continuations disappear here.
#include <string>
#include <vector>

#include "platform/core/cstring.h"

namespace pelmaris::script {

enum class TokenKind { Identifier, Integer, Real, String, Date, Operator, EndOfStatement, EndOfFile };

struct Token {
  TokenKind kind = TokenKind::EndOfFile;
  std::u16string text;    // identifiers as written, strings unquoted, operators as written
  std::u16string folded;  // identifiers lower-cased, for keyword and name matching
  double number = 0;      // Integer and Real
  bool bracketed = false; // [identifier]: never a keyword
  bool space_before = false;
  int line = 1;
  int column = 1;
};

// Throws CompileError ("Invalid character", "Unterminated string constant", ...).
std::vector<Token> Tokenize(std::u16string_view text);

std::u16string FoldCase(std::u16string_view text);

}  // namespace pelmaris::script

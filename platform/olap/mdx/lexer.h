#pragma once
// Splits MDX text into tokens. Keywords are plain identifiers here; the parser compares
// them without regard to case.
#include <string>
#include <string_view>
#include <vector>

#include "platform/olap/mdx/syntax.h"

namespace pelmaris::olap::mdx {

enum class TokenKind {
  kIdentifier,  // Select, Children, ASC
  kBracketed,   // [All Time] with "]]" undone
  kNumber,
  kString,      // 'text' or "text" with the doubled quote undone
  kSymbol,      // ( ) { } , . : + - * / = < > <= >= <> &
  kEnd,
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;
  double number = 0;
  SourcePos pos;
};

// Comments (--, //, /* */) and white space are dropped. Throws MdxError on an unclosed
// bracket, string or comment and on a character MDX does not use.
std::vector<Token> Tokenize(std::string_view text, SourcePos start = {});

}  // namespace pelmaris::olap::mdx

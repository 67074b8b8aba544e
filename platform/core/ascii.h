#pragma once
// Character classes of the ASCII range: the lexers and parsers of SQL, dates and scripts
// decide on these, never on the user's locale.
#include <string_view>

namespace pelmaris::core {

constexpr bool IsAsciiDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }
constexpr bool IsAsciiLetter(char16_t ch) { return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'); }

// A blank text: every character a space, tab, line break or other control character (U+0020 and
// below); the empty text too. Blank expressions and the blank names a level hides are these.
constexpr bool IsBlankText(std::u16string_view text) {
  for (char16_t ch : text) {
    if (ch > u' ') return false;
  }
  return true;
}

}  // namespace pelmaris::core

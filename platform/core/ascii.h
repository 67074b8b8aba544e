#pragma once
// Character classes of the ASCII range: the lexers and parsers of SQL, dates and scripts
// decide on these, never on the user's locale.
namespace pelmaris::core {

constexpr bool IsAsciiDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }
constexpr bool IsAsciiLetter(char16_t ch) { return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'); }

}  // namespace pelmaris::core

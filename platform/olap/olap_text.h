#pragma once
// Small UTF-16 text helpers of the cube engine (names, messages).
#include <string>
#include <string_view>

namespace pelmaris::olap {

// Short names for core's codec: an unpaired surrogate becomes U+FFFD; bytes that are not
// UTF-8 as a whole read as Windows-1252.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);
// Case folding for name comparisons, every letter as the script host's text comparison folds it.
char16_t FoldCase(char16_t ch);
std::u16string FoldCase(std::u16string_view text);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
// "[" + name with every "]" doubled + "]".
std::u16string Bracket(std::u16string_view name);
void AppendBracketed(std::u16string_view name, std::u16string& out);

}  // namespace pelmaris::olap

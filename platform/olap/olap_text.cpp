#include "platform/olap/olap_text.h"

#include "platform/core/cstring.h"
#include "platform/core/text_codec.h"

namespace pelmaris::olap {

std::string ToUtf8(std::u16string_view text) { return core::Utf16ToUtf8(text); }

std::u16string FromUtf8(std::string_view text) { return core::Utf8ToUtf16(text); }

char16_t FoldCase(char16_t ch) { return CaseFolded(ch); }

std::u16string FoldCase(std::u16string_view text) {
  std::u16string out(text);
  for (auto& ch : out) ch = FoldCase(ch);
  return out;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::u16string Bracket(std::u16string_view name) {
  std::u16string out;
  AppendBracketed(name, out);
  return out;
}

void AppendBracketed(std::u16string_view name, std::u16string& out) {
  out += u'[';
  for (char16_t ch : name) {
    out += ch;
    if (ch == u']') out += u']';
  }
  out += u']';
}

}  // namespace pelmaris::olap

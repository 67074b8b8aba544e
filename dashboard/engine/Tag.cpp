#include "dashboard/engine/Tag.h"

namespace {

// Reads hexadecimal digits up to the first other character (0 when there are none).
unsigned ReadHexDigits(const CString& text) {
  unsigned value = 0;
  for (int pos = 0; pos < text.GetLength(); ++pos) {
    const char16_t ch = text[pos];
    int digit = -1;
    if (ch >= u'0' && ch <= u'9') digit = ch - u'0';
    if (ch >= u'a' && ch <= u'f') digit = ch - u'a' + 10;
    if (ch >= u'A' && ch <= u'F') digit = ch - u'A' + 10;
    if (digit < 0) break;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

}  // namespace

CTag::CTag(int kind, const CString& name, const CString& default_value)
    : m_strName(name), m_nKind(kind), m_strDefault(default_value) {
  if (kind != kTagColor || default_value.GetLength() != 7 || default_value[0] != u'#') return;
  // COLORREF order: blue, green, red.
  const CString bgr = default_value.Mid(5, 2) + default_value.Mid(3, 2) + default_value.Mid(1, 2);
  m_strDefault.Format(u"%d", static_cast<int>(ReadHexDigits(bgr)));
}

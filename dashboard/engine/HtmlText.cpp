/*
 * Builds the escaped copy in one pass over the source, so the "&" of an inserted entity is not
 * escaped again.
 */
#include "dashboard/engine/HtmlText.h"

CString HtmlEscape(const CString& text) {
  CString escaped;
  for (int pos = 0; pos < text.GetLength(); ++pos) {
    switch (const char16_t ch = text[pos]) {
      case u'&': escaped += u"&amp;"; break;
      case u'<': escaped += u"&lt;"; break;
      case u'>': escaped += u"&gt;"; break;
      case u'"': escaped += u"&quot;"; break;
      default: escaped += ch; break;
    }
  }
  return escaped;
}

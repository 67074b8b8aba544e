#include "platform/core/text_escape.h"

#include <algorithm>

namespace pelmaris::core {

const char16_t* ScriptControlConstant(const CString& text, int& pos) {
  switch (text[pos]) {
    case u'\r':
      if (pos + 1 < text.GetLength() && text[pos + 1] == u'\n') {
        ++pos;
        return u"vbCrLf";
      }
      return u"vbCr";
    case u'\n': return u"vbLf";
    case u'\t': return u"vbTab";
    default: return nullptr;
  }
}

CString InLiteral(const CString& text) {
  CString result;
  for (int pos = 0; pos < text.GetLength(); ++pos) {
    if (const char16_t* constant = ScriptControlConstant(text, pos)) {
      result += u"\" & " + CString(constant) + u" & \"";
      continue;
    }
    result += text[pos];
    if (text[pos] == u'"') result += text[pos];
  }
  return result;
}

CString QuotedLiteral(const CString& text) { return u"\"" + InLiteral(text) + u"\""; }

namespace {

constexpr char16_t kReplacementCharacter = u'\uFFFD';

// A control character other than a line break or a tab: a page may not hold it, WebKit takes
// a NUL for the end of the page, and the rest show nothing.
bool IsHiddenInPage(char16_t ch) {
  if (ch == u'\t' || ch == u'\n' || ch == u'\r') return false;
  return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F);
}

}  // namespace

CString HtmlEscape(const CString& text) {
  CString result;
  for (int pos = 0; pos < text.GetLength(); ++pos) {
    switch (text[pos]) {
      case u'&': result += u"&amp;"; break;
      case u'<': result += u"&lt;"; break;
      case u'>': result += u"&gt;"; break;
      case u'"': result += u"&quot;"; break;
      default: result += IsHiddenInPage(text[pos]) ? kReplacementCharacter : text[pos]; break;
    }
  }
  return result;
}

CString WithoutNul(const CString& text) {
  CString result = text;
  result.Replace(u'\0', kReplacementCharacter);
  return result;
}

CString MenuText(const CString& text) {
  CString escaped = text;
  escaped.Replace(u"&", u"&&");
  return escaped;
}

namespace {

bool IsControlCharacter(char16_t ch) { return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F) || ch == 0x2028 || ch == 0x2029; }

}  // namespace

CString LogValue(const CString& text) {
  CString result;
  for (int pos = 0; pos < text.GetLength(); ++pos) {
    const char16_t ch = text[pos];
    switch (ch) {
      case u'\r': result += u"\\r"; break;
      case u'\n': result += u"\\n"; break;
      case u'\t': result += u"\\t"; break;
      default:
        if (!IsControlCharacter(ch)) {
          result += ch;
          break;
        }
        CString hex;
        hex.Format(ch > 0xFF ? u"\\u%04X" : u"\\x%02X", static_cast<unsigned>(ch));
        result += hex;
        break;
    }
  }
  return result;
}

bool HasControlCharacter(const CString& text) {
  return std::any_of(text.Str().begin(), text.Str().end(), IsControlCharacter);
}

}  // namespace pelmaris::core

#include "browser/views/HtmlText.h"

#include <charconv>

#include "platform/core/text_escape.h"

CString HtmlText(const CString& text) {
  CString escaped = pelmaris::core::HtmlEscape(text);
  escaped.Replace(u"'", u"&#39;");
  return escaped;
}

CString ScriptText(const CString& text) { return pelmaris::core::InLiteral(text); }

CString ExportNumberText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return CString(std::string(buffer, result.ptr));
}

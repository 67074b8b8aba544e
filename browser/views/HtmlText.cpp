#include "browser/views/HtmlText.h"

#include <algorithm>
#include <charconv>

#include "platform/core/text_escape.h"

namespace {

// Most captions and values hold none of these: they go into a long page as they are.
bool HoldsAnyOf(const CString& text, std::u16string_view characters) {
  return std::any_of(text.Str().begin(), text.Str().end(), [characters](char16_t unit) {
    return characters.find(unit) != std::u16string_view::npos || unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
  });
}

}  // namespace

CString HtmlText(const CString& text) {
  CString escaped = pelmaris::core::HtmlEscape(text);
  escaped.Replace(u"'", u"&#39;");
  return escaped;
}

void AppendHtmlText(std::u16string& page, const CString& text) {
  page += HoldsAnyOf(text, u"&<>\"'") ? HtmlText(text).Str() : text.Str();
}

CString ScriptText(const CString& text) { return pelmaris::core::InLiteral(text); }

void AppendScriptText(std::u16string& script, const CString& text) {
  script += HoldsAnyOf(text, u"\"") ? ScriptText(text).Str() : text.Str();
}

CString ExportNumberText(double value) {
  std::u16string text;
  AppendExportNumberText(text, value);
  return CString(std::move(text));
}

void AppendExportNumberText(std::u16string& script, double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  const std::size_t start = script.size();
  script.resize(start + static_cast<std::size_t>(result.ptr - buffer));
  std::copy(buffer, result.ptr, script.begin() + static_cast<std::ptrdiff_t>(start));
}

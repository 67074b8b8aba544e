#include "platform/data/connection_string.h"

#include "platform/data/ado_types.h"
#include "platform/data/data_error.h"

namespace pelmaris::data {
namespace {

constexpr std::u16string_view kBadFormat =
    u"The format of the initialization string is not valid.";

bool IsBlank(char16_t ch) { return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n'; }

char16_t FoldAscii(char16_t ch) { return ch >= u'A' && ch <= u'Z' ? ch + 32 : ch; }

// Reads a quoted value starting at the quote; returns the position after the closing quote.
size_t ReadQuoted(std::u16string_view text, size_t pos, std::u16string& value) {
  const char16_t quote = text[pos++];
  for (;;) {
    if (pos >= text.size()) ThrowDataError(kErrInitString, kBadFormat);
    if (text[pos] != quote) {
      value += text[pos++];
      continue;
    }
    if (pos + 1 < text.size() && text[pos + 1] == quote) {
      value += quote;
      pos += 2;
      continue;
    }
    return pos + 1;
  }
}

}  // namespace

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

std::u16string ToLowerAscii(std::u16string_view text) {
  std::u16string result(text);
  for (auto& ch : result) ch = FoldAscii(ch);
  return result;
}

std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

ConnectionString ConnectionString::Parse(std::u16string_view text) {
  ConnectionString result;
  size_t pos = 0;
  while (pos < text.size()) {
    // Key: up to "=", where "==" stands for an "=" inside the key.
    std::u16string key;
    while (pos < text.size()) {
      if (text[pos] == u'=') {
        if (pos + 1 < text.size() && text[pos + 1] == u'=') {
          key += u'=';
          pos += 2;
          continue;
        }
        break;
      }
      if (text[pos] == u';') break;
      key += text[pos++];
    }
    const auto trimmed_key = TrimBlanks(key);
    if (pos >= text.size() || text[pos] == u';') {
      if (!trimmed_key.empty()) ThrowDataError(kErrInitString, kBadFormat);
      ++pos;  // an empty pair (";;" or a trailing ";")
      continue;
    }
    if (trimmed_key.empty()) ThrowDataError(kErrInitString, kBadFormat);
    ++pos;  // "="
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    std::u16string value;
    if (pos < text.size() && (text[pos] == u'"' || text[pos] == u'\'')) {
      pos = ReadQuoted(text, pos, value);
      while (pos < text.size() && IsBlank(text[pos])) ++pos;
      if (pos < text.size() && text[pos] != u';') ThrowDataError(kErrInitString, kBadFormat);
    } else {
      const size_t end = std::min(text.find(u';', pos), text.size());
      value = TrimBlanks(text.substr(pos, end - pos));
      pos = end;
    }
    ++pos;
    result.Set(trimmed_key, value);
  }
  return result;
}

std::optional<std::u16string> ConnectionString::Get(std::u16string_view key) const {
  for (const auto& [name, value] : items_) {
    if (EqualsNoCase(name, key)) return value;
  }
  return std::nullopt;
}

std::u16string ConnectionString::GetOr(std::u16string_view key, std::u16string_view fallback) const {
  auto value = Get(key);
  return value ? *value : std::u16string(fallback);
}

std::u16string ConnectionString::GetAny(std::initializer_list<std::u16string_view> keys) const {
  for (auto key : keys) {
    if (auto value = Get(key)) return *value;
  }
  return {};
}

void ConnectionString::Set(std::u16string_view key, std::u16string_view value) {
  for (auto& item : items_) {
    if (EqualsNoCase(item.first, key)) {
      item.second = value;
      return;
    }
  }
  items_.emplace_back(std::u16string(key), std::u16string(value));
}

void ConnectionString::Remove(std::u16string_view key) {
  std::erase_if(items_, [&](const Item& item) { return EqualsNoCase(item.first, key); });
}

std::u16string ConnectionString::ToString() const {
  std::u16string text;
  for (const auto& [key, value] : items_) {
    for (char16_t ch : key) {
      text += ch;
      if (ch == u'=') text += u'=';
    }
    text += u'=';
    text += QuoteConnectionValue(value);
    text += u';';
  }
  return text;
}

std::u16string QuoteConnectionValue(std::u16string_view value) {
  const bool needs_quotes = value.find_first_of(u";=\"'") != std::u16string_view::npos ||
                            (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back())));
  if (!needs_quotes) return std::u16string(value);
  const char16_t quote = value.find(u'"') == std::u16string_view::npos ? u'"'
                         : value.find(u'\'') == std::u16string_view::npos ? u'\''
                                                                           : u'"';
  std::u16string result(1, quote);
  for (char16_t ch : value) {
    result += ch;
    if (ch == quote) result += quote;
  }
  result += quote;
  return result;
}

CString QuotedConnectionValue(const CString& value) { return CString(QuoteConnectionValue(value.Str())); }

}  // namespace pelmaris::data

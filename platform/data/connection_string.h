#pragma once
// Connection strings of the OLE DB form: key=value pairs separated by ";". Keys ignore case;
// a value may be enclosed in double or single quotes (the quote doubled inside), which is how
// a whole connection string nests as the value of another (SOURCE_DSN).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/cstring.h"

namespace pelmaris::data {

class ConnectionString {
 public:
  using Item = std::pair<std::u16string, std::u16string>;

  // Throws a data error naming the fault (never echoing the text, which may hold a password).
  static ConnectionString Parse(std::u16string_view text);

  // The value of the last pair with this key, compared without regard to case.
  std::optional<std::u16string> Get(std::u16string_view key) const;
  std::u16string GetOr(std::u16string_view key, std::u16string_view fallback = {}) const;
  // First value found among several spellings of one setting ("User Id", "UID").
  std::u16string GetAny(std::initializer_list<std::u16string_view> keys) const;
  bool Has(std::u16string_view key) const { return Get(key).has_value(); }
  void Set(std::u16string_view key, std::u16string_view value);
  void Remove(std::u16string_view key);
  const std::vector<Item>& Items() const { return items_; }
  // key=value pairs joined by ";", values quoted where they need it.
  std::u16string ToString() const;

 private:
  std::vector<Item> items_;
};

// A value as it must be written into a connection string: unchanged when it is plain, else
// enclosed in quotes (for ";", "=", quotes, or blanks at either end).
std::u16string QuoteConnectionValue(std::u16string_view value);
CString QuotedConnectionValue(const CString& value);

bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
std::u16string ToLowerAscii(std::u16string_view text);
std::u16string_view TrimBlanks(std::u16string_view text);

}  // namespace pelmaris::data

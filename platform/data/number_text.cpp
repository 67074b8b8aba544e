/*
 * Writes doubles as text and reads amounts into Currency's scaled integers, with no locale
 * involved. CurrencyUnits trims blanks, takes off the sign, gathers the digits in one 128-bit
 * total, then pads, rounds and checks the range before the sign goes back on. The functions share
 * no state.
 */
#include "platform/data/number_text.h"

#include <charconv>

namespace pelmaris::data {

std::string NumberText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  return std::string(buffer, result.ptr);
}

std::optional<std::int64_t> CurrencyUnits(std::u16string_view text) {
  constexpr int kPlaces = 4;
  constexpr unsigned __int128 kLimit = static_cast<unsigned __int128>(INT64_MAX) + 1;  // the magnitude of INT64_MIN
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  const bool negative = !text.empty() && text.front() == u'-';
  if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) text.remove_prefix(1);
  unsigned __int128 units = 0;
  int places = -1;       // digits after the point; -1 before it
  int first_dropped = 0;  // the first digit beyond four places
  bool rest_dropped = false, any_digit = false;
  for (const char16_t ch : text) {
    if (ch == u'.' && places < 0) {
      places = 0;
      continue;
    }
    if (ch < u'0' || ch > u'9') return std::nullopt;
    any_digit = true;
    const int digit = ch - u'0';
    if (places < kPlaces) {
      units = units * 10 + static_cast<unsigned>(digit);
      // Checked at each digit so that a long run of digits cannot wrap the 128-bit total; the
      // padding below multiplies by 10000 at most, which still fits.
      if (units > kLimit) return std::nullopt;
      if (places >= 0) ++places;
    } else if (places++ == kPlaces) {
      first_dropped = digit;
    } else {
      rest_dropped = rest_dropped || digit != 0;
    }
  }
  if (!any_digit) return std::nullopt;
  // "12.5" arrives as 125 with one place and is padded three times to 125000.
  for (int place = places < 0 ? 0 : places; place < kPlaces; ++place) units *= 10;
  // "0.00025" stays at 2 units, "0.00035" goes from 3 to 4, and "0.000251" becomes 3 because a
  // nonzero digit follows the 5.
  if (first_dropped > 5 || (first_dropped == 5 && (rest_dropped || (units & 1) != 0))) ++units;
  if (units > (negative ? kLimit : kLimit - 1)) return std::nullopt;
  // Negated as unsigned, since the magnitude of INT64_MIN does not fit a positive int64_t.
  return negative ? static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(units)) : static_cast<std::int64_t>(units);
}

std::u16string BeyondCurrencyMessage(std::u16string_view column, std::u16string_view value) {
  return u"The column \"" + std::u16string(column) + u"\" holds " + std::u16string(value) +
         u", which the Currency type cannot hold: it keeps amounts from -922337203685477.5808 to "
         u"922337203685477.5807.";
}

}  // namespace pelmaris::data

#include "platform/data/date_format.h"

#include <array>

#include "platform/core/ascii.h"
#include "platform/data/connection_string.h"

namespace pelmaris::data {
namespace {

char16_t Lower(char16_t ch) { return ch >= u'A' && ch <= u'Z' ? ch + 32 : ch; }
bool IsCode(char16_t ch) {
  ch = Lower(ch);
  return ch == u'y' || ch == u'm' || ch == u'd' || ch == u'h' || ch == u'n' || ch == u's';
}

class FormattedDateReader {
 public:
  FormattedDateReader(std::u16string_view text, std::u16string_view format) : text_(text), format_(format) {
    while (!text_.empty() && text_.front() == u' ') text_.remove_prefix(1);
    while (!text_.empty() && text_.back() == u' ') text_.remove_suffix(1);
  }

  std::optional<DateParts> Read() {
    while (f_ < format_.size()) {
      if (!ReadElement()) return std::nullopt;
    }
    if (t_ != text_.size()) return std::nullopt;
    if (pm_) {
      if (parts_.hour == 0 || parts_.hour > 12) return std::nullopt;
      parts_.hour = parts_.hour % 12 + (*pm_ ? 12 : 0);
    }
    if (!IsValidDate(parts_.year, parts_.month, parts_.day) || parts_.hour > 23 || parts_.minute > 59 ||
        parts_.second > 59) {
      return std::nullopt;
    }
    return parts_;
  }

 private:
  bool ReadElement() {
    const char16_t ch = format_[f_];
    if (EqualsNoCase(format_.substr(f_, 5), u"AM/PM")) {
      f_ += 5;
      follows_code_ = false;
      return ReadMeridiem();
    }
    if (IsCode(ch)) return ReadCode(Lower(ch));
    follows_code_ = false;
    ++f_;
    if (t_ >= text_.size()) return false;
    if (core::IsAsciiLetter(ch)) return Lower(text_[t_++]) == Lower(ch);
    // A separator of the format matches any one separator of the text.
    if (core::IsAsciiDigit(text_[t_]) || core::IsAsciiLetter(text_[t_])) return false;
    ++t_;
    return true;
  }

  bool ReadCode(char16_t code) {
    size_t run = 0;
    while (f_ + run < format_.size() && Lower(format_[f_ + run]) == code) ++run;
    f_ += run;
    const bool packed = follows_code_ || (f_ < format_.size() && IsCode(format_[f_]));
    follows_code_ = true;
    if (code == u'm' && run >= 3) return ReadMonthName();
    const size_t widest = packed ? run : (code == u'y' ? 4 : 2);
    size_t digits = 0;
    int value = 0;
    while (digits < widest && t_ < text_.size() && core::IsAsciiDigit(text_[t_])) {
      value = value * 10 + (text_[t_++] - u'0');
      ++digits;
    }
    if (digits == 0 || (packed && digits != run)) return false;
    switch (code) {
      case u'y': parts_.year = digits <= 2 ? (value < 30 ? 2000 + value : 1900 + value) : value; break;
      case u'm':
        if (after_hour_) {
          parts_.minute = value;
        } else {
          parts_.month = value;
        }
        break;
      case u'd': parts_.day = value; break;
      case u'h': parts_.hour = value; break;
      case u'n': parts_.minute = value; break;
      case u's': parts_.second = value; break;
    }
    after_hour_ = code == u'h';
    return true;
  }

  bool ReadMonthName() {
    const size_t start = t_;
    while (t_ < text_.size() && core::IsAsciiLetter(text_[t_])) ++t_;
    parts_.month = MonthFromName(text_.substr(start, t_ - start));
    after_hour_ = false;
    return parts_.month != 0;
  }

  bool ReadMeridiem() {
    const auto word = text_.substr(t_, 2);
    if (EqualsNoCase(word, u"AM") || EqualsNoCase(word, u"PM")) {
      pm_ = EqualsNoCase(word, u"PM");
      t_ += 2;
      return true;
    }
    return false;
  }

  std::u16string_view text_;
  std::u16string_view format_;
  size_t f_ = 0;
  size_t t_ = 0;
  bool after_hour_ = false;
  bool follows_code_ = false;  // codes with no separator between read fixed widths
  std::optional<bool> pm_;
  DateParts parts_;
};

}  // namespace

int MonthFromName(std::u16string_view word) {
  static constexpr std::array<std::u16string_view, 12> kMonths = {
      u"january", u"february", u"march", u"april", u"may", u"june",
      u"july", u"august", u"september", u"october", u"november", u"december"};
  if (word.size() < 3) return 0;
  for (size_t i = 0; i < kMonths.size(); ++i) {
    const bool abbreviation = word.size() == 3 || (word.size() == 4 && i == 8);  // "Sept"
    const auto name = abbreviation ? kMonths[i].substr(0, word.size()) : kMonths[i];
    if (EqualsNoCase(word, name)) return static_cast<int>(i + 1);
  }
  return 0;
}

std::optional<DateParts> ParseFormattedDate(std::u16string_view text, std::u16string_view format) {
  return FormattedDateReader(text, format).Read();
}

}  // namespace pelmaris::data

// The printf-style formatter behind CString::Format. Numbers always use the C locale
// ("." decimal point) whatever the process locale is; arguments are checked at run time, so
// a directive whose argument has another type formats that argument sensibly, and a
// missing argument formats as nothing.
#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <locale.h>
#include <string>

#include "platform/core/cstring.h"

FormatArg::FormatArg(const CString& value) : kind_(Kind::Text), text_(value.Str()) {}

namespace {

// Bounds what a format can ask for, so a width or precision taken from data cannot
// demand gigabytes.
constexpr int kMaxWidth = 1 << 20;

struct Spec {
  std::string flags;
  int width = -1;
  int precision = -1;
  bool wide64 = false;  // ll, I64, q, j: the unsigned forms keep 64 bits
  char16_t conversion = 0;
};

class CLocaleScope {
 public:
  CLocaleScope() : previous_(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(previous_); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  static locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
  }
  locale_t previous_;
};

class Formatter {
 public:
  Formatter(const char16_t* format, std::initializer_list<FormatArg> args)
      : format_(format ? format : u""), next_(args.begin()), end_(args.end()) {}

  std::u16string Run() {
    while (pos_ < format_.size()) {
      const char16_t unit = format_[pos_++];
      if (unit != u'%') {
        out_ += unit;
      } else {
        ParseDirective();
      }
    }
    return std::move(out_);
  }

 private:
  const FormatArg* NextArg() { return next_ == end_ ? nullptr : next_++; }
  bool Peek(char16_t unit) const { return pos_ < format_.size() && format_[pos_] == unit; }
  bool IsDigit() const { return pos_ < format_.size() && format_[pos_] >= u'0' && format_[pos_] <= u'9'; }

  // Digits or "*" (taken from the arguments); nullopt when neither is there. Only "*" can
  // give a negative value.
  std::optional<int> Count() {
    if (Peek(u'*')) {
      ++pos_;
      const FormatArg* arg = NextArg();
      return arg ? static_cast<int>(std::clamp<long long>(AsInt64(*arg), -kMaxWidth, kMaxWidth)) : 0;
    }
    if (!IsDigit()) return std::nullopt;
    long long value = 0;
    while (IsDigit()) value = std::min<long long>(value * 10 + (format_[pos_++] - u'0'), kMaxWidth);
    return static_cast<int>(value);
  }

  void ParseDirective() {
    const std::size_t start = pos_ - 1;
    Spec spec;
    while (pos_ < format_.size() && std::u16string_view(u"-+ 0#").find(format_[pos_]) != std::u16string_view::npos) {
      spec.flags += static_cast<char>(format_[pos_++]);
    }
    if (const auto width = Count()) {
      if (*width < 0) spec.flags += '-';  // a negative "*" width left-justifies
      spec.width = std::abs(*width);
    }
    if (Peek(u'.')) {
      ++pos_;
      const int precision = Count().value_or(0);
      spec.precision = precision < 0 ? -1 : precision;  // a negative "*" precision is none
    }
    SkipLength(spec);
    if (pos_ >= format_.size()) {
      out_.append(format_.substr(start));
      return;
    }
    spec.conversion = format_[pos_++];
    if (!Convert(spec)) out_.append(format_.substr(start, pos_ - start));
  }

  void SkipLength(Spec& spec) {
    static constexpr std::u16string_view kWide[] = {u"I64", u"ll", u"q", u"j"};
    static constexpr std::u16string_view kOther[] = {u"I32", u"hh", u"h", u"l", u"L", u"w", u"z", u"t", u"I"};
    for (const auto prefix : kWide) {
      if (format_.substr(pos_).starts_with(prefix)) {
        pos_ += prefix.size();
        spec.wide64 = true;
        return;
      }
    }
    for (const auto prefix : kOther) {
      if (format_.substr(pos_).starts_with(prefix)) {
        pos_ += prefix.size();
        return;
      }
    }
  }

  bool Convert(const Spec& spec) {
    switch (spec.conversion) {
      case u'%': out_ += u'%'; return true;
      case u'd': case u'i': return Signed(spec);
      case u'u': case u'x': case u'X': case u'o': return Unsigned(spec);
      case u'e': case u'E': case u'f': case u'F': case u'g': case u'G': case u'a': case u'A': return Floating(spec);
      case u'c': case u'C': return Character(spec);
      case u's': case u'S': return Text(spec);
      default: return false;
    }
  }

  static long long AsInt64(const FormatArg& arg) {
    switch (arg.GetKind()) {
      case FormatArg::Kind::Int: return arg.Int();
      case FormatArg::Kind::UInt:
      case FormatArg::Kind::Char: return static_cast<long long>(arg.UInt());
      case FormatArg::Kind::Double: return Truncate(arg.Double());
      case FormatArg::Kind::Text: return 0;
    }
    return 0;
  }

  static long long Truncate(double value) {
    if (std::isnan(value)) return 0;
    constexpr double kLimit = 9.2e18;
    return static_cast<long long>(std::clamp(value, -kLimit, kLimit));
  }

  bool Signed(const Spec& spec) {
    const FormatArg* arg = NextArg();
    if (!arg) return true;
    if (arg->GetKind() == FormatArg::Kind::Text) return PadText(spec, arg->Text());
    if (arg->GetKind() == FormatArg::Kind::UInt) return Printf(spec, "llu", arg->UInt());
    return Printf(spec, "lld", AsInt64(*arg));
  }

  // An int argument is reinterpreted at 32 bits, as C does for an int passed to %x.
  bool Unsigned(const Spec& spec) {
    const FormatArg* arg = NextArg();
    if (!arg) return true;
    if (arg->GetKind() == FormatArg::Kind::Text) return PadText(spec, arg->Text());
    unsigned long long value = arg->UInt();
    if (arg->GetKind() != FormatArg::Kind::UInt && arg->GetKind() != FormatArg::Kind::Char) {
      const long long signed_value = AsInt64(*arg);
      const bool fits32 = signed_value >= std::numeric_limits<int>::min() && signed_value <= std::numeric_limits<int>::max();
      value = (fits32 && !spec.wide64) ? static_cast<unsigned>(signed_value) : static_cast<unsigned long long>(signed_value);
    }
    const char conversion[] = {'l', 'l', static_cast<char>(spec.conversion), 0};
    return Printf(spec, conversion, value);
  }

  bool Floating(const Spec& spec) {
    const FormatArg* arg = NextArg();
    if (!arg) return true;
    if (arg->GetKind() == FormatArg::Kind::Text) return PadText(spec, arg->Text());
    const double value = arg->GetKind() == FormatArg::Kind::Double ? arg->Double()
                         : arg->GetKind() == FormatArg::Kind::Int ? static_cast<double>(arg->Int())
                                                                  : static_cast<double>(arg->UInt());
    const char conversion[] = {static_cast<char>(spec.conversion), 0};
    return Printf(spec, conversion, value);
  }

  bool Character(const Spec& spec) {
    const FormatArg* arg = NextArg();
    return arg ? Character(spec, *arg) : true;
  }

  // A text argument gives its first unit; a number is a code point (0 gives nothing).
  bool Character(const Spec& spec, const FormatArg& arg) {
    std::u16string text;
    if (arg.GetKind() == FormatArg::Kind::Text) {
      text = arg.Text().substr(0, 1);
    } else {
      AppendCodePoint(text, AsInt64(arg));
    }
    return PadText(spec, text, false);
  }

  static void AppendCodePoint(std::u16string& text, long long code) {
    if (code <= 0 || code > 0x10FFFF) return;
    if (code < 0x10000) {
      text += static_cast<char16_t>(code);
      return;
    }
    code -= 0x10000;
    text += static_cast<char16_t>(0xD800 + (code >> 10));
    text += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  }

  bool Text(const Spec& spec) {
    const FormatArg* arg = NextArg();
    if (!arg) return true;
    switch (arg->GetKind()) {
      case FormatArg::Kind::Text: return PadText(spec, arg->Text());
      case FormatArg::Kind::Char: return Character(Plain(spec, u'c'), *arg);
      case FormatArg::Kind::Double: return Printf(Plain(spec, u'g'), "g", arg->Double());
      case FormatArg::Kind::UInt: return Printf(Plain(spec, u'u'), "llu", arg->UInt());
      case FormatArg::Kind::Int: return Printf(Plain(spec, u'd'), "lld", arg->Int());
    }
    return true;
  }

  // A number shown through %s keeps width and "-" but not a text precision.
  static Spec Plain(const Spec& spec, char16_t conversion) {
    Spec plain;
    plain.width = spec.width;
    if (spec.flags.find('-') != std::string::npos) plain.flags = "-";
    plain.conversion = conversion;
    return plain;
  }

  // Precision cuts text (never between the halves of a surrogate pair); width pads with
  // blanks on the left, or on the right with "-".
  bool PadText(const Spec& spec, std::u16string_view text, bool use_precision = true) {
    if (use_precision && spec.precision >= 0 && static_cast<std::size_t>(spec.precision) < text.size()) {
      std::size_t cut = static_cast<std::size_t>(spec.precision);
      if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
      text = text.substr(0, cut);
    }
    const std::size_t pad = spec.width > 0 && static_cast<std::size_t>(spec.width) > text.size()
                                ? static_cast<std::size_t>(spec.width) - text.size()
                                : 0;
    const bool left = spec.flags.find('-') != std::string::npos;
    if (!left) out_.append(pad, u' ');
    out_.append(text);
    if (left) out_.append(pad, u' ');
    return true;
  }

  template <class T>
  bool Printf(const Spec& spec, const char* conversion, T value) {
    std::string pattern = "%" + spec.flags;
    if (spec.width >= 0) pattern += std::to_string(spec.width);
    if (spec.precision >= 0) pattern += "." + std::to_string(spec.precision);
    pattern += conversion;
    const CLocaleScope c_locale;
    const int length = std::snprintf(nullptr, 0, pattern.c_str(), value);
    if (length <= 0) return true;
    std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(buffer.data(), buffer.size(), pattern.c_str(), value);
    buffer.resize(static_cast<std::size_t>(length));
    out_.append(buffer.begin(), buffer.end());
    return true;
  }

  std::u16string_view format_;
  std::size_t pos_ = 0;
  const FormatArg* next_;
  const FormatArg* end_;
  std::u16string out_;
};

}  // namespace

CString FormatString(const char16_t* format, std::initializer_list<FormatArg> args) {
  return CString(Formatter(format, args).Run());
}

#pragma once
// One argument of the printf-style formatter, typed so that a mismatch is detectable.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

class CString;

class FormatArg {
 public:
  enum class Kind { Int, UInt, Double, Text, Char };

  template <class T>
    requires std::is_integral_v<T> && (!std::is_same_v<T, char16_t>) && (!std::is_same_v<T, bool>)
  FormatArg(T value) {  // NOLINT
    if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::Int;
      int_ = value;
    } else {
      kind_ = Kind::UInt;
      uint_ = value;
    }
  }
  FormatArg(bool value) : kind_(Kind::Int), int_(value ? 1 : 0) {}  // NOLINT
  FormatArg(double value) : kind_(Kind::Double), double_(value) {}  // NOLINT
  FormatArg(float value) : kind_(Kind::Double), double_(value) {}  // NOLINT
  FormatArg(char16_t value) : kind_(Kind::Char), uint_(value) {}  // NOLINT
  FormatArg(const char16_t* value) : kind_(Kind::Text), text_(value ? value : u"") {}  // NOLINT
  FormatArg(std::u16string_view value) : kind_(Kind::Text), text_(value) {}  // NOLINT
  FormatArg(const std::u16string& value) : kind_(Kind::Text), text_(value) {}  // NOLINT
  FormatArg(const CString& value);  // NOLINT

  Kind GetKind() const { return kind_; }
  int64_t Int() const { return int_; }
  uint64_t UInt() const { return uint_; }
  double Double() const { return double_; }
  std::u16string_view Text() const { return text_; }

 private:
  Kind kind_;
  int64_t int_ = 0;
  uint64_t uint_ = 0;
  double double_ = 0;
  std::u16string_view text_;
};

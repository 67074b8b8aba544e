#pragma once
// A tagged value of the Automation kind: the subtypes scripts and data providers exchange.
// Only construction, type queries and accessors live here; conversions between subtypes
// follow the scripting language's rules and live in platform/script.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/decimal.h"

namespace pelmaris::core {

class Dispatch;
class SafeArray;

// Codes keep the Automation numbering: callers and scripts (VarType) see these numbers.
enum class VarType : std::uint16_t {
  Empty = 0,
  Null = 1,
  I2 = 2,
  I4 = 3,
  R4 = 4,
  R8 = 5,
  Currency = 6,
  Date = 7,
  String = 8,
  Object = 9,
  Error = 10,
  Bool = 11,
  Variant = 12,  // only as an array element type
  Decimal = 14,
  I1 = 16,
  UI1 = 17,
  UI2 = 18,
  UI4 = 19,
  I8 = 20,
  UI8 = 21,
  Array = 0x2000,  // flag; combined with the element type in VarTypeCode
};

// The error code a missing optional argument carries (DISP_E_PARAMNOTFOUND).
inline constexpr std::int32_t kParamNotFound = static_cast<std::int32_t>(0x80020004u);

// One bit per subtype code below 32: type tests on the hot paths of scripts are one mask.
constexpr std::uint32_t TypeBits(std::initializer_list<VarType> types) {
  std::uint32_t bits = 0;
  for (VarType type : types) bits |= 1u << static_cast<unsigned>(type);
  return bits;
}

// Releases of objects and arrays nest only so deep: past that, what the release of an object or
// array frees in turn (an object's fields, an array's elements, a collection's items) waits in a
// list that a release further out works through, in the order nested releases would take, so
// that a long chain of objects is freed without deep recursion. Code that runs while a release
// is under way (a script's Class_Terminate) holds one of these: what it drops is released as
// outside any release, before the code goes on.
class ReleasesAtOnce {
 public:
  ReleasesAtOnce() noexcept;
  ~ReleasesAtOnce();
  ReleasesAtOnce(const ReleasesAtOnce&) = delete;
  ReleasesAtOnce& operator=(const ReleasesAtOnce&) = delete;

 private:
  int depth_;
};

class Variant {
 public:
  Variant() noexcept {}  // Empty
  Variant(std::int16_t value) : Variant(VarType::I2, std::int64_t{value}) {}  // NOLINT
  Variant(int value) : Variant(VarType::I4, std::int64_t{value}) {}  // NOLINT
  Variant(long value) : Variant(VarType::I8, std::int64_t{value}) {}  // NOLINT
  Variant(long long value) : Variant(VarType::I8, std::int64_t{value}) {}  // NOLINT
  Variant(std::uint8_t value) : Variant(VarType::UI1, std::int64_t{value}) {}  // NOLINT
  Variant(std::uint16_t value) : Variant(VarType::UI2, std::int64_t{value}) {}  // NOLINT
  Variant(unsigned value) : Variant(VarType::UI4, std::int64_t{value}) {}  // NOLINT
  Variant(unsigned long value) : Variant(VarType::UI8, static_cast<std::int64_t>(value)) {}  // NOLINT
  Variant(unsigned long long value) : Variant(VarType::UI8, static_cast<std::int64_t>(value)) {}  // NOLINT
  Variant(float value) : Variant(VarType::R4, double{value}) {}  // NOLINT
  Variant(double value) : Variant(VarType::R8, value) {}  // NOLINT
  Variant(bool value) : Variant(VarType::Bool, std::int64_t{value ? 1 : 0}) {}  // NOLINT
  Variant(CString value) : type_(VarType::String) { new (&string_) CString(std::move(value)); }  // NOLINT
  Variant(const char16_t* value) : Variant(CString(value)) {}  // NOLINT
  Variant(const char* utf8) : Variant(CString(utf8)) {}  // NOLINT
  Variant(std::shared_ptr<Dispatch> object) : type_(VarType::Object) {  // NOLINT
    new (&object_) std::shared_ptr<Dispatch>(std::move(object));
  }
  Variant(std::shared_ptr<SafeArray> array) : type_(VarType::Array) {  // NOLINT
    new (&array_) std::shared_ptr<SafeArray>(std::move(array));
  }
  Variant(Decimal value) : type_(VarType::Decimal) { decimal_ = value; }  // NOLINT

  // Values are copied and moved on every step of a script, mostly numbers: those copy two
  // words without looking at the subtype.
  Variant(const Variant& other) : type_(other.type_) {
    if (other.Owns()) CopyOwned(other);
    else words_ = other.words_;
  }
  Variant(Variant&& other) noexcept : type_(other.type_) {
    if (other.Owns()) MoveOwned(std::move(other));
    else words_ = other.words_;
  }
  Variant& operator=(const Variant& other) {
    if (!Owns() && !other.Owns()) {
      type_ = other.type_;
      words_ = other.words_;
      return *this;
    }
    if (type_ == VarType::String && other.type_ == VarType::String) {
      string_ = other.string_;  // keeps this text's buffer
      return *this;
    }
    return AssignOwned(Variant(other));
  }
  Variant& operator=(Variant&& other) noexcept {
    if (!Owns() && !other.Owns()) {
      type_ = other.type_;
      words_ = other.words_;
      return *this;
    }
    if (type_ == VarType::String && other.type_ == VarType::String && this != &other) {
      string_ = std::move(other.string_);  // a short text is copied into this text's buffer
      return *this;
    }
    return AssignOwned(std::move(other));
  }
  ~Variant() {
    if (Owns()) Release();
  }

  static Variant Null() { return Variant(VarType::Null); }
  static Variant Nothing() { return Variant(std::shared_ptr<Dispatch>()); }
  static Variant Date(double ole_serial) { return Variant(VarType::Date, ole_serial); }
  // Currency is a 64-bit integer scaled by 10,000.
  static Variant Currency(std::int64_t scaled) { return Variant(VarType::Currency, scaled); }
  static Variant Error(std::int32_t code) { return Variant(VarType::Error, std::int64_t{code}); }
  static Variant I1(std::int8_t value) { return Variant(VarType::I1, std::int64_t{value}); }
  // An omitted optional argument.
  static Variant Missing() { return Error(kParamNotFound); }

  VarType Type() const { return type_; }
  bool IsEmpty() const { return type_ == VarType::Empty; }
  bool IsNull() const { return type_ == VarType::Null; }
  bool IsString() const { return type_ == VarType::String; }
  bool IsObject() const { return type_ == VarType::Object; }
  bool IsNothing() const { return type_ == VarType::Object && !GetObject(); }
  bool IsArray() const { return type_ == VarType::Array; }
  bool IsMissing() const { return type_ == VarType::Error && GetError() == kParamNotFound; }
  // Integer-valued subtypes held in 64 bits (I1..I8, UI1..UI8, Bool, Error, Currency scaled).
  bool IsIntegral() const { return InMask(kIntegralTypes); }
  bool IsNumeric() const { return InMask(kNumericTypes); }  // any integer, real, currency or decimal subtype

  // Accessors assert the subtype; convert with the script layer's rules instead of guessing.
  std::int16_t GetI2() const { return static_cast<std::int16_t>(Int()); }
  std::int32_t GetI4() const { return static_cast<std::int32_t>(Int()); }
  std::int64_t GetI8() const { return Int(); }
  std::uint8_t GetUI1() const { return static_cast<std::uint8_t>(Int()); }
  std::uint16_t GetUI2() const { return static_cast<std::uint16_t>(Int()); }
  std::uint32_t GetUI4() const { return static_cast<std::uint32_t>(Int()); }
  std::uint64_t GetUI8() const { return static_cast<std::uint64_t>(Int()); }
  float GetR4() const { return static_cast<float>(Real()); }
  double GetR8() const { return Real(); }
  double GetDate() const { return Real(); }
  std::int64_t GetCurrency() const { return Int(); }
  bool GetBool() const { return Int() != 0; }
  std::int32_t GetError() const { return static_cast<std::int32_t>(Int()); }
  const CString& GetString() const { return Require(VarType::String), string_; }
  CString& GetString() { return Require(VarType::String), string_; }
  const std::shared_ptr<Dispatch>& GetObject() const { return Require(VarType::Object), object_; }
  const std::shared_ptr<SafeArray>& GetArray() const { return Require(VarType::Array), array_; }
  const Decimal& GetDecimal() const { return Require(VarType::Decimal), decimal_; }

  // Raw storage of the integer subtypes (see IsIntegral) and of R4/R8/Date.
  std::int64_t Int() const {
    if (!IsIntegral()) throw std::bad_variant_access();
    return integer_;
  }
  double Real() const {
    if (type_ != VarType::R8 && type_ != VarType::Date && type_ != VarType::R4) throw std::bad_variant_access();
    return real_;
  }

  // Same subtype and same stored value (objects and arrays by identity). Not the
  // scripting language's comparison.
  friend bool operator==(const Variant& a, const Variant& b);

 private:
  struct Words {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
  };

  static constexpr std::uint32_t kIntegralTypes =
      TypeBits({VarType::I1, VarType::I2, VarType::I4, VarType::I8, VarType::UI1, VarType::UI2, VarType::UI4,
                VarType::UI8, VarType::Bool, VarType::Error, VarType::Currency});
  static constexpr std::uint32_t kNumericTypes =
      TypeBits({VarType::I1, VarType::I2, VarType::I4, VarType::I8, VarType::UI1, VarType::UI2, VarType::UI4,
                VarType::UI8, VarType::R4, VarType::R8, VarType::Currency, VarType::Decimal});
  bool InMask(std::uint32_t mask) const {
    const auto code = static_cast<unsigned>(type_);
    return code < 32 && ((mask >> code) & 1u) != 0;
  }

  explicit Variant(VarType type) : type_(type) {}
  Variant(VarType type, double value) : type_(type) { real_ = value; }
  Variant(VarType type, std::int64_t value) : type_(type) { integer_ = value; }

  // Strings, objects and arrays own what they hold; every other subtype is plain data.
  bool Owns() const { return type_ == VarType::String || type_ == VarType::Object || type_ == VarType::Array; }
  void Require(VarType type) const {
    if (type_ != type) throw std::bad_variant_access();
  }
  void CopyOwned(const Variant& other);
  void MoveOwned(Variant&& other) noexcept;
  Variant& AssignOwned(Variant&& other) noexcept;
  Variant& AssignOverHeld(Variant&& other) noexcept;
  void Release() noexcept;
  // An object or array: how many hold it, and the end of this reference without more.
  long HeldUseCount() const noexcept { return type_ == VarType::Object ? object_.use_count() : array_.use_count(); }
  void DestroyHeld() noexcept {
    if (type_ == VarType::Object) object_.~shared_ptr();
    else array_.~shared_ptr();
  }
  void ReleaseLast() noexcept;
  static void FreeWaiting(std::vector<Variant>& list, std::size_t mark) noexcept;

  static_assert(sizeof(Decimal) <= sizeof(Words));

  VarType type_ = VarType::Empty;
  union {
    Words words_{};
    std::int64_t integer_;
    double real_;
    Decimal decimal_;
    CString string_;
    std::shared_ptr<Dispatch> object_;
    std::shared_ptr<SafeArray> array_;
  };
};

// A multi-dimensional array with per-dimension lower bounds. Elements are stored with the
// FIRST index varying fastest, so growing the last dimension keeps every element in place.
// Variants share an array; the script layer copies before writing where its value
// semantics require it.
class SafeArray {
 public:
  struct Bound {
    std::int32_t lower = 0;
    std::int32_t count = 0;
  };

  explicit SafeArray(std::vector<Bound> bounds, VarType element_type = VarType::Variant);
  // A one-dimensional array with lower bound 0 holding the given elements.
  static std::shared_ptr<SafeArray> FromVector(std::vector<Variant> items);

  int Dims() const { return static_cast<int>(bounds_.size()); }
  // dim counts from 1, as LBound/UBound do; the caller checks the range.
  std::int32_t LBound(int dim) const { return bounds_[dim - 1].lower; }
  std::int32_t UBound(int dim) const { return bounds_[dim - 1].lower + bounds_[dim - 1].count - 1; }
  const std::vector<Bound>& Bounds() const { return bounds_; }
  VarType ElementType() const { return element_type_; }
  std::size_t Size() const { return items_.size(); }

  // Offset of an element in storage order; empty when an index is out of range or the
  // number of indices differs from Dims().
  std::optional<std::size_t> Offset(std::span<const std::int32_t> indices) const {
    if (indices.size() != 1 || bounds_.size() != 1) return OffsetOf(indices);
    const std::int64_t relative = static_cast<std::int64_t>(indices[0]) - bounds_[0].lower;
    if (relative < 0 || relative >= bounds_[0].count) return std::nullopt;
    return static_cast<std::size_t>(relative);
  }
  Variant& At(std::size_t offset) { return items_[offset]; }
  const Variant& At(std::size_t offset) const { return items_[offset]; }
  std::vector<Variant>& Items() { return items_; }
  const std::vector<Variant>& Items() const { return items_; }

  // Changes the bounds. With preserve, only the last dimension may change and elements
  // are kept; without, all elements become Empty. The elements that go are released once the
  // array has its new bounds.
  void Redim(std::vector<Bound> bounds, bool preserve);

 private:
  std::optional<std::size_t> OffsetOf(std::span<const std::int32_t> indices) const;

  std::vector<Bound> bounds_;
  VarType element_type_;
  std::vector<Variant> items_;
};

}  // namespace pelmaris::core

#include "platform/core/variant.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

namespace pelmaris::core {

double Decimal::ToDouble() const {
  double value = static_cast<double>(hi) * 18446744073709551616.0 + static_cast<double>(lo);
  value /= std::pow(10.0, scale);
  return negative ? -value : value;
}

// Works from the 15 significant digits of "%.14e", so small magnitudes keep their digits
// instead of rounding to zero in fixed notation.
Decimal Decimal::FromDouble(double value) {
  constexpr int kMaxScale = 28;
  char text[64];
  std::snprintf(text, sizeof text, "%.14e", std::fabs(value));
  unsigned __int128 digits = 0;
  for (const char* p = text; *p && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') digits = digits * 10 + static_cast<unsigned>(*p - '0');
  }
  int scale = 14 - std::atoi(std::strchr(text, 'e') + 1);
  while (scale > 0 && digits % 10 == 0) {
    digits /= 10;
    --scale;
  }
  for (; scale > kMaxScale + 1; --scale) digits /= 10;
  if (scale > kMaxScale) {
    digits = (digits + 5) / 10;  // the first dropped digit alone decides
    --scale;
  }
  for (; scale < 0; ++scale) digits *= 10;
  Decimal result;
  result.negative = std::signbit(value) && digits != 0;
  result.scale = static_cast<std::uint8_t>(scale);
  result.lo = static_cast<std::uint64_t>(digits);
  result.hi = static_cast<std::uint32_t>(digits >> 64);
  return result;
}

bool Variant::IsIntegral() const {
  switch (type_) {
    case VarType::I1: case VarType::I2: case VarType::I4: case VarType::I8:
    case VarType::UI1: case VarType::UI2: case VarType::UI4: case VarType::UI8:
    case VarType::Bool: case VarType::Error: case VarType::Currency:
      return true;
    default:
      return false;
  }
}

bool Variant::IsNumeric() const {
  switch (type_) {
    case VarType::I1: case VarType::I2: case VarType::I4: case VarType::I8:
    case VarType::UI1: case VarType::UI2: case VarType::UI4: case VarType::UI8:
    case VarType::R4: case VarType::R8: case VarType::Currency: case VarType::Decimal:
      return true;
    default:
      return false;
  }
}

bool operator==(const Variant& a, const Variant& b) { return a.type_ == b.type_ && a.data_ == b.data_; }

namespace {

std::size_t CountOf(const std::vector<SafeArray::Bound>& bounds) {
  std::size_t total = bounds.empty() ? 0 : 1;
  for (const SafeArray::Bound& bound : bounds) total *= static_cast<std::size_t>(std::max(bound.count, 0));
  return total;
}

}  // namespace

SafeArray::SafeArray(std::vector<Bound> bounds, VarType element_type)
    : bounds_(std::move(bounds)), element_type_(element_type), items_(CountOf(bounds_)) {}

std::shared_ptr<SafeArray> SafeArray::FromVector(std::vector<Variant> items) {
  auto array = std::make_shared<SafeArray>(std::vector<Bound>{{0, static_cast<std::int32_t>(items.size())}});
  array->items_ = std::move(items);
  return array;
}

std::optional<std::size_t> SafeArray::Offset(std::span<const std::int32_t> indices) const {
  if (indices.size() != bounds_.size()) return std::nullopt;
  std::size_t offset = 0;
  std::size_t stride = 1;
  for (std::size_t dim = 0; dim < bounds_.size(); ++dim) {
    std::int64_t relative = static_cast<std::int64_t>(indices[dim]) - bounds_[dim].lower;
    if (relative < 0 || relative >= bounds_[dim].count) return std::nullopt;
    offset += static_cast<std::size_t>(relative) * stride;
    stride *= static_cast<std::size_t>(bounds_[dim].count);
  }
  return offset;
}

void SafeArray::Redim(std::vector<Bound> bounds, bool preserve) {
  if (!preserve) {
    bounds_ = std::move(bounds);
    items_.assign(CountOf(bounds_), Variant());
    return;
  }
  assert(bounds.size() == bounds_.size());
  bounds_ = std::move(bounds);
  items_.resize(CountOf(bounds_));
}

}  // namespace pelmaris::core

#include "platform/core/variant.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

namespace pelmaris::core {

bool operator==(const Variant& a, const Variant& b) {
  if (a.type_ != b.type_) return false;
  switch (a.type_) {
    case VarType::Empty: case VarType::Null: return true;
    case VarType::String: return a.string_ == b.string_;
    case VarType::Object: return a.object_ == b.object_;
    case VarType::Array: return a.array_ == b.array_;
    case VarType::Decimal: return a.decimal_ == b.decimal_;
    case VarType::R4: case VarType::R8: case VarType::Date: return a.real_ == b.real_;
    default: return a.integer_ == b.integer_;
  }
}

void Variant::CopyOwned(const Variant& other) {
  switch (other.type_) {
    case VarType::String: new (&string_) CString(other.string_); break;
    case VarType::Object: new (&object_) std::shared_ptr<Dispatch>(other.object_); break;
    default: new (&array_) std::shared_ptr<SafeArray>(other.array_); break;
  }
}

void Variant::MoveOwned(Variant&& other) noexcept {
  switch (other.type_) {
    case VarType::String: new (&string_) CString(std::move(other.string_)); break;
    case VarType::Object: new (&object_) std::shared_ptr<Dispatch>(std::move(other.object_)); break;
    default: new (&array_) std::shared_ptr<SafeArray>(std::move(other.array_)); break;
  }
}

Variant& Variant::AssignOwned(Variant&& other) noexcept {
  if (this == &other) return *this;
  // other may live inside the object or array this holds: take it before releasing.
  if (!other.Owns()) {
    const VarType type = other.type_;
    const Words words = other.words_;
    Release();
    type_ = type;
    words_ = words;
    return *this;
  }
  if (type_ != VarType::Object && type_ != VarType::Array) {  // nothing here can hold other
    if (Owns()) Release();
    type_ = other.type_;
    MoveOwned(std::move(other));
    return *this;
  }
  Variant held(std::move(other));
  Release();
  type_ = held.type_;
  if (held.Owns()) MoveOwned(std::move(held));
  else words_ = held.words_;
  return *this;
}

void Variant::Release() noexcept {
  switch (type_) {
    case VarType::String: string_.~CString(); break;
    case VarType::Object: object_.~shared_ptr(); break;
    default: array_.~shared_ptr(); break;
  }
}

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

std::optional<std::size_t> SafeArray::OffsetOf(std::span<const std::int32_t> indices) const {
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

#include "platform/core/variant.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <iterator>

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
  if (type_ == VarType::Object || type_ == VarType::Array) return AssignOverHeld(std::move(other));
  // A text or plain data: its release runs no code, and nothing here can hold other.
  if (type_ == VarType::String) string_.~CString();
  type_ = other.type_;
  if (other.Owns()) MoveOwned(std::move(other));
  else words_ = other.words_;
  return *this;
}

// Releasing an object or array may run code (a script's Class_Terminate) that reads or changes
// this very variable, and other may live inside what this holds: the old value leaves first,
// the new one takes its place, and the old one is released once this is whole. Out of line, so
// that assignments over texts and numbers stay short.
[[gnu::noinline]] Variant& Variant::AssignOverHeld(Variant&& other) noexcept {
  Variant old(std::move(*this));
  DestroyHeld();  // what the move left: no reference
  type_ = other.type_;
  if (other.Owns()) MoveOwned(std::move(other));
  else words_ = other.words_;
  return *this;
}

namespace {

// Releases that free an object or array nest this deep at most, as the objects hold each other;
// deeper ones wait in a list that the innermost of them works through, one after the other.
constexpr int kNestedReleases = 32;

// The list of the outermost release under way on this thread, and how many releases that free
// what they held are under way, one inside the other.
thread_local std::vector<Variant>* release_list = nullptr;
thread_local int release_depth = 0;

}  // namespace

ReleasesAtOnce::ReleasesAtOnce() noexcept : depth_(release_depth) { release_depth = 0; }
ReleasesAtOnce::~ReleasesAtOnce() { release_depth = depth_; }

void Variant::Release() noexcept {
  if (type_ == VarType::String) {
    string_.~CString();
    return;
  }
  // Another holds it still: this reference ends and nothing is freed.
  if (HeldUseCount() != 1) {
    DestroyHeld();
    return;
  }
  ReleaseLast();
}

// The last reference to an object or array ends: it is freed, and with it what it held. Inside
// releases nested kNestedReleases deep it waits in the list instead, freed by the innermost of
// them once that is done with what it freed before: a chain of a million objects is freed in a
// loop, in the order nested releases would take, without going deeper. Out of line: the release
// of a text, the most frequent, stays a few instructions.
[[gnu::noinline]] void Variant::ReleaseLast() noexcept {
  if (release_depth >= kNestedReleases) {
    try {
      release_list->push_back(std::move(*this));
    } catch (...) {
      // No room to wait in: freed here, nested.
    }
    DestroyHeld();
    return;
  }
  std::vector<Variant> own;
  std::vector<Variant>* const outer_list = release_list;
  std::vector<Variant>& list = outer_list ? *outer_list : own;
  const std::size_t mark = list.size();  // a nested release works above what outer ones left
  release_list = &list;
  ++release_depth;
  DestroyHeld();
  if (list.size() != mark) FreeWaiting(list, mark);
  --release_depth;
  release_list = outer_list;
}

// Frees the releases that waited in the list above mark, and those that freeing them adds.
// They are taken last to first: those that one step added are turned round first, so that the
// first it met is freed first, as nested releases were.
[[gnu::noinline]] void Variant::FreeWaiting(std::vector<Variant>& list, std::size_t mark) noexcept {
  std::size_t added = mark;
  do {
    if (list.size() - added > 1) std::reverse(list.begin() + static_cast<std::ptrdiff_t>(added), list.end());
    Variant next(std::move(list.back()));
    list.pop_back();
    added = list.size();
    next.DestroyHeld();
    next.type_ = VarType::Empty;
  } while (list.size() > mark);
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
  // The elements that go are released once the array has its new bounds: a release may run
  // code (a script's Class_Terminate) that reads or resizes this array again.
  std::vector<Variant> removed;
  const std::size_t count = CountOf(bounds);
  if (!preserve) {
    std::vector<Variant> fresh(count);
    removed.swap(items_);
    items_.swap(fresh);
  } else {
    assert(bounds.size() == bounds_.size());
    if (count < items_.size()) {
      const auto first_removed = items_.begin() + static_cast<std::ptrdiff_t>(count);
      removed.assign(std::make_move_iterator(first_removed), std::make_move_iterator(items_.end()));
    }
    items_.resize(count);
  }
  bounds_ = std::move(bounds);
}

}  // namespace pelmaris::core

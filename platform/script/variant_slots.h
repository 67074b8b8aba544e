#pragma once
// A short run of values built in place, on the stack when there are few: calls build their
// arguments and locals this way without a heap list. Only the values built are destroyed, so
// an argument that raises an error part way leaves nothing behind.
#include <cstddef>
#include <memory>
#include <new>

#include "platform/core/variant.h"

namespace pelmaris::script {

template <std::size_t kInline>
class VariantSlots {
 public:
  explicit VariantSlots(std::size_t capacity) {
    if (capacity > kInline) heap_ = std::make_unique<Storage[]>(capacity);
    values_ = reinterpret_cast<core::Variant*>(heap_ ? heap_.get() : inline_);
  }
  ~VariantSlots() {
    for (std::size_t idx = 0; idx < size_; ++idx) values_[idx].~Variant();
  }
  VariantSlots(const VariantSlots&) = delete;
  VariantSlots& operator=(const VariantSlots&) = delete;

  // Builds the next value, within the capacity given, from what make() returns: straight
  // into its slot, with no move on the way.
  template <class Make>
  core::Variant& Build(Make&& make) {
    core::Variant* value = new (&values_[size_]) core::Variant(make());
    ++size_;
    return *value;
  }
  core::Variant* Data() { return values_; }
  std::size_t Size() const { return size_; }

 private:
  struct Storage {
    alignas(core::Variant) unsigned char bytes[sizeof(core::Variant)];
  };

  Storage inline_[kInline];
  std::unique_ptr<Storage[]> heap_;
  core::Variant* values_;
  std::size_t size_ = 0;
};

}  // namespace pelmaris::script

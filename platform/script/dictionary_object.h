#pragma once
// Scripting.Dictionary: keys in insertion order, looked up by value (numbers and texts apart),
// texts optionally ignoring case.
#include <optional>
#include <string>

#include "platform/core/collections.h"
#include "platform/core/dispatch.h"

namespace pelmaris::script {

class DictionaryObject : public core::DispatchObject<DictionaryObject> {
 public:
  static const core::MemberTable<DictionaryObject>& Members();
  CString TypeName() const override { return u"Dictionary"; }
  std::unique_ptr<core::Enumerator> NewEnum() override;

 private:
  using Entry = std::pair<core::Variant, core::Variant>;
  std::u16string KeyOf(const core::Variant& key) const;
  Entry* Find(const core::Variant& key);
  Entry& FindOrAdd(const core::Variant& key);
  void Add(const core::Variant& key, core::Variant item);
  // Takes the entry of that key out; empty when there is none. The caller releases it once the
  // dictionary is whole again: a release may run code (a Class_Terminate) that uses it.
  std::optional<Entry> Take(const core::Variant& key);
  // The dictionary itself, held through a call that releases what it removed: code that runs
  // then (a Class_Terminate) may drop the script's last reference, and the call's target lives
  // until the call is done, as a script object's does.
  std::shared_ptr<core::Dispatch> Hold() { return shared_from_this(); }
  // The same, only when releasing value may run code (an object or an array).
  std::shared_ptr<core::Dispatch> HoldWhileReleasing(const core::Variant& value) {
    return value.IsObject() || value.IsArray() ? Hold() : nullptr;
  }

  core::InsertionOrderedMap<std::u16string, Entry> entries_;  // by KeyOf
  int compare_mode_ = 0;
};

}  // namespace pelmaris::script

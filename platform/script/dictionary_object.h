#pragma once
// Scripting.Dictionary: keys in insertion order, looked up by value (numbers and texts apart),
// texts optionally ignoring case.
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
  bool Remove(const core::Variant& key);

  core::InsertionOrderedMap<std::u16string, Entry> entries_;  // by KeyOf
  int compare_mode_ = 0;
};

}  // namespace pelmaris::script

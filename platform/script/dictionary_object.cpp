#include "platform/script/dictionary_object.h"

#include "platform/core/case_fold.h"
#include "platform/script/builtin_impl.h"
#include "platform/script/wscript_object.h"

namespace pelmaris::script {
namespace {

using Args = std::span<core::Variant>;

core::Variant LetValueKeepObject(const core::Variant& key) { return key.IsObject() ? key : LetValue(key); }

}  // namespace

// The lookup key: the subtype family and the value, so that 1 and "1" stay different
// keys while 1 (Integer) and 1 (Long) are the same.
std::u16string DictionaryObject::KeyOf(const core::Variant& key_in) const {
  core::Variant key = key_in.IsObject() ? key_in : LetValue(key_in);
  if (key.IsObject()) {
    char text[32];
    std::snprintf(text, sizeof text, "o%p", static_cast<const void*>(key.GetObject().get()));
    return CString(text).Str();
  }
  if (key.IsArray()) Throw(errors::kTypeMismatch);
  if (key.IsString()) {
    std::u16string text = u"s";
    if (compare_mode_ == 0) return text + key.GetString().Str();
    core::AppendCaseFolded(key.GetString().Str(), text);
    return text;
  }
  if (key.IsEmpty()) return u"e";
  if (key.IsNull()) return u"n";
  if (key.Type() == VarType::Date) return u"d" + FormatNumberText(key.Real(), 17).Str();
  return u"#" + FormatNumberText(ToDouble(key), 17).Str();
}

DictionaryObject::Entry* DictionaryObject::Find(const core::Variant& key) { return entries_.Find(KeyOf(key)); }

DictionaryObject::Entry& DictionaryObject::FindOrAdd(const core::Variant& key) {
  std::u16string lookup = KeyOf(key);
  if (Entry* found = entries_.Find(lookup)) return *found;
  Entry& added = entries_[lookup];
  added.first = LetValueKeepObject(key);
  return added;
}

void DictionaryObject::Add(const core::Variant& key, core::Variant item) {
  std::u16string lookup = KeyOf(key);
  if (entries_.Find(lookup)) Throw(errors::kKeyExists);
  entries_[lookup] = {LetValueKeepObject(key), std::move(item)};
}

std::optional<DictionaryObject::Entry> DictionaryObject::Take(const core::Variant& key) {
  const std::u16string lookup = KeyOf(key);
  Entry* found = entries_.Find(lookup);
  if (!found) return std::nullopt;
  std::optional<Entry> taken(std::move(*found));
  entries_.RemoveKey(lookup);
  return taken;
}

const core::MemberTable<DictionaryObject>& DictionaryObject::Members() {
  static const auto table =
      core::MemberTable<DictionaryObject>()
          .Method(u"Add", [](DictionaryObject& d, Args args) {
            core::RequireArgs(args, 2, 2);
            d.Add(args[0], args[1]);
            return core::Variant();
          })
          .Method(u"Exists", [](DictionaryObject& d, Args args) {
            core::RequireArgs(args, 1, 1);
            return core::Variant(d.Find(args[0]) != nullptr);
          })
          .Property(u"Item",
                    [](DictionaryObject& d, Args args) {
                      core::RequireArgs(args, 1, 1);
                      return d.FindOrAdd(args[0]).second;  // reading a missing key adds it
                    },
                    [](DictionaryObject& d, Args args, const core::Variant& value) {
                      core::RequireArgs(args, 1, 1);
                      core::Variant& item = d.FindOrAdd(args[0]).second;
                      // The old item is released once the new one is in; the dictionary stays
                      // while code that release runs (a Class_Terminate) may drop it.
                      const auto self = d.HoldWhileReleasing(item);
                      item = value;
                    })
          .Property(u"Key", [](DictionaryObject&, Args) -> core::Variant { Throw(errors::kNotSupported); },
                    [](DictionaryObject& d, Args args, const core::Variant& value) {
                      core::RequireArgs(args, 1, 1);
                      if (!d.Find(args[0])) Throw(errors::kInvalidCall);
                      if (d.Find(value)) Throw(errors::kKeyExists);
                      const auto self = d.Hold();
                      std::optional<Entry> taken = d.Take(args[0]);
                      d.Add(value, std::move(taken->second));
                    })
          .Property(u"Count", [](DictionaryObject& d, Args) { return core::Variant(static_cast<std::int32_t>(d.entries_.GetCount())); })
          .Method(u"Keys", [](DictionaryObject& d, Args) {
            std::vector<core::Variant> keys;
            for (const auto& [lookup, entry] : d.entries_) keys.push_back(entry.first);
            return builtin::MakeArray(std::move(keys));
          })
          .Method(u"Items", [](DictionaryObject& d, Args) {
            std::vector<core::Variant> items;
            for (const auto& [lookup, entry] : d.entries_) items.push_back(entry.second);
            return builtin::MakeArray(std::move(items));
          })
          .Method(u"Remove", [](DictionaryObject& d, Args args) {
            core::RequireArgs(args, 1, 1);
            const auto self = d.Hold();
            const std::optional<Entry> removed = d.Take(args[0]);
            if (!removed) throw ScriptError(32811, u"Element not found");
            return core::Variant();
          })
          .Method(u"RemoveAll", [](DictionaryObject& d, Args) {
            // The entries are released once the dictionary is empty (see Take).
            const auto self = d.Hold();
            const auto removed = std::move(d.entries_);
            d.entries_.RemoveAll();
            return core::Variant();
          })
          .Property(u"CompareMode", [](DictionaryObject& d, Args) { return core::Variant(d.compare_mode_); },
                    [](DictionaryObject& d, Args, const core::Variant& value) {
                      if (!d.entries_.IsEmpty()) Throw(errors::kInvalidCall);
                      d.compare_mode_ = ToLong(value);
                    })
          .Default(u"Item");
  return table;
}

std::unique_ptr<core::Enumerator> DictionaryObject::NewEnum() {
  std::vector<core::Variant> keys;
  for (const auto& [lookup, entry] : entries_) keys.push_back(entry.first);
  return EnumerateValues(std::move(keys));
}

}  // namespace pelmaris::script

#pragma once
// What the data layer's script objects share: their arguments, and ADO's errors as script
// run-time errors.
#include <cstddef>
#include <span>

#include "platform/core/dispatch.h"
#include "platform/core/exceptions.h"
#include "platform/script/value_ops.h"

namespace pelmaris::data {

using ScriptArgs = std::span<core::Variant>;

inline bool Given(ScriptArgs args, std::size_t index) { return index < args.size() && !args[index].IsMissing(); }

inline CString TextArg(ScriptArgs args, std::size_t index) {
  return Given(args, index) ? script::ToStr(script::DefaultValue(args[index])) : CString();
}

inline long LongArg(ScriptArgs args, std::size_t index, long fallback) {
  return Given(args, index) ? script::ToLong(script::DefaultValue(args[index])) : fallback;
}

// The getter and the setter of a whole-number property an object keeps in a member.
template <class T, class Int>
auto GetWhole(Int T::*member) {
  return [member](T& self, ScriptArgs) { return core::Variant(static_cast<int>(self.*member)); };
}
template <class T, class Int>
auto PutWhole(Int T::*member) {
  return [member](T& self, ScriptArgs, const core::Variant& value) { self.*member = script::ToLong(value); };
}

// Turns the layer's errors into script run-time errors carrying ADO's number and text.
template <class T>
class AdoObject : public core::DispatchObject<T> {
 public:
  core::Variant Invoke(core::DispId id, core::InvokeKind kind, ScriptArgs args) override {
    return Reported([&] { return core::DispatchObject<T>::Invoke(id, kind, args); });
  }

 protected:
  // What call returns, the layer's errors reported as this object's.
  template <class Call>
  static core::Variant Reported(Call&& call) {
    try {
      return call();
    } catch (const _com_error& error) {
      throw core::DispatchError(error.Error(), error.Description(), CString(T::kSource));
    }
  }

  // Whether a call reads the member of that name (or the default member, when it is that).
  static bool Reads(core::DispId id, core::InvokeKind kind, core::DispId member) {
    return (id == member || id == core::kDispIdValue) &&
           (kind == core::InvokeKind::Method || kind == core::InvokeKind::PropertyGet);
  }
};

}  // namespace pelmaris::data

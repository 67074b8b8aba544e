/*
 * Turns a property read, a method call or a property write on a Variant into one late-bound
 * Dispatch call. Invoke and PutProperty first take the object out of the Variant, then ask it for
 * the id of the name, then call it with that id. ItemAt and CountOf go through Invoke, so a value
 * that is no object or a name the object does not know ends in the same DispatchError for them
 * too.
 */
#include "browser/document/AutomationCall.h"

#include <vector>

#include "platform/script/object_registry.h"

namespace browser {

using pelmaris::core::DispatchError;
using pelmaris::core::Variant;
namespace dispatch_errors = pelmaris::core::dispatch_errors;

namespace {

// The reference points at the object the Variant holds, so the Variant has to stay alive until the
// call on it is done.
pelmaris::core::Dispatch& Target(const Variant& object) {
  if (!object.IsObject() || !object.GetObject()) {
    throw DispatchError(dispatch_errors::kTypeMismatch, u"Object required");
  }
  return *object.GetObject();
}

pelmaris::core::DispId IdOf(pelmaris::core::Dispatch& target, std::u16string_view name) {
  const pelmaris::core::DispId id = target.GetIdOfName(CString(name));
  if (id == pelmaris::core::kDispIdUnknown) {
    throw DispatchError(dispatch_errors::kNotSupported,
                        u"Object doesn't support this property or method: " + CString(name));
  }
  return id;
}

}  // namespace

Variant CreateAutomationObject(const CString& prog_id) {
  auto object = pelmaris::script::CreateRegisteredObject(prog_id);
  if (!object)
    throw DispatchError(dispatch_errors::kCannotCreate, u"ActiveX component can't create object: " + prog_id);
  return Variant(std::move(object));
}

Variant Invoke(const Variant& object, std::u16string_view name, std::initializer_list<Variant> args) {
  auto& target = Target(object);
  std::vector<Variant> arguments(args);
  return target.Invoke(IdOf(target, name), pelmaris::core::InvokeKind::PropertyGet, arguments);
}

void PutProperty(const Variant& object, std::u16string_view name, Variant value) {
  auto& target = Target(object);
  std::vector<Variant> arguments{std::move(value)};
  target.Invoke(IdOf(target, name), pelmaris::core::InvokeKind::PropertyPut, arguments);
}

Variant ItemAt(const Variant& collection, int index) { return Invoke(collection, u"Item", {Variant(index)}); }

// An object may give its count as a floating-point value; that is cut to a whole number, 3.0 to 3.
int CountOf(const Variant& collection) {
  const Variant count = Invoke(collection, u"Count");
  return count.IsIntegral() ? static_cast<int>(count.Int()) : static_cast<int>(count.Real());
}

CString TextOf(const Variant& value) { return value.IsString() ? value.GetString() : CString(); }

}  // namespace browser

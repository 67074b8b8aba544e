#pragma once
// Late-bound calls on script objects (the ADO and ADOMD objects), as COM clients make them.
// Failures throw core::DispatchError.
#include <initializer_list>
#include <memory>
#include <string_view>

#include "platform/core/dispatch.h"

namespace browser {

// A new object of the program id; throws when none is registered.
pelmaris::core::Variant CreateAutomationObject(const CString& prog_id);
// A property get or a method call (the same to these objects).
pelmaris::core::Variant Invoke(const pelmaris::core::Variant& object, std::u16string_view name,
                               std::initializer_list<pelmaris::core::Variant> args = {});
void PutProperty(const pelmaris::core::Variant& object, std::u16string_view name, pelmaris::core::Variant value);
// Item(index) of a collection, index as a 32-bit integer.
pelmaris::core::Variant ItemAt(const pelmaris::core::Variant& collection, int index);
int CountOf(const pelmaris::core::Variant& collection);
// A string value's text; empty for any other subtype (a Null caption, a number).
CString TextOf(const pelmaris::core::Variant& value);

}  // namespace browser

#pragma once
// wxDynamicCast without the unchecked static_cast it makes first: that cast is undefined for an
// object of another class, and the sanitizer stops on it.
#include <wx/object.h>

namespace pelmaris::ui {

template <class T>
T* KindOf(wxObject* object) {
  return object && object->IsKindOf(&T::ms_classInfo) ? static_cast<T*>(object) : nullptr;
}

}  // namespace pelmaris::ui

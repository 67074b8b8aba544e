#pragma once
// Text between our CString (UTF-16) and wxString.
#include <wx/string.h>

#include "platform/core/cstring.h"

namespace pelmaris::ui {

inline wxString ToWx(const CString& text) { return wxString::FromUTF8(text.ToUtf8()); }
inline CString ToCString(const wxString& text) { return CString(std::string(text.utf8_str().data())); }

}  // namespace pelmaris::ui

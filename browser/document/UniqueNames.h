#pragma once
// Member unique names: bracketed parts joined by "." (".&" before a key part), "]" doubled
// inside a part. These read the text only; nothing here checks it against a cube.
#include "platform/core/cstring.h"

// Axis values that are not unique names.
inline constexpr const char16_t* kAxisEmpty = u"##empty##";
inline constexpr const char16_t* kAxisMeasures = u"##measures##";

// The first part without its brackets, "]]" kept doubled; empty when no part closes.
CString GetDimensionNameOfMember(const CString& member);
// The name without its last part; empty for a one-part name or a text without brackets.
CString GetParentMember(const CString& member);
// The last part without brackets, "]]" undoubled; empty for a text not ending in "]".
CString GetMemberShortName(const CString& member);
// Number of parts minus one: 0 for the empty text, -1 for a text without brackets.
int GetMemberDepth(const CString& member);
// Bracketed parts joined by "." or ".&", each "]" inside doubled, nothing else around them.
bool IsWellFormedUniqueName(const CString& member);

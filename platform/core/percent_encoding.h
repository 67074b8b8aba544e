#pragma once
// URL percent-encoding of UTF-8 bytes, for link targets in generated pages and the links that
// come back from them.
#include "platform/core/cstring.h"

namespace pelmaris::core {

// Every byte of the UTF-8 form except A-Z a-z 0-9 - _ . ~ as "%XX" (upper-case hex).
CString PercentEncode(const CString& text);
// Only the bytes outside ASCII as "%XX": a URL written as WebKit writes it.
CString PercentEncodeNonAscii(const CString& text);
// "%XX" sequences back to bytes, read as UTF-8 (WTF-8: half a surrogate pair comes back as
// itself); a malformed escape stays as it is, and "+" stays a plus.
CString PercentDecode(const CString& text);
// "file://" and the path with each name between "/" percent-encoded.
CString FileUrlFromPath(const CString& path);

}  // namespace pelmaris::core

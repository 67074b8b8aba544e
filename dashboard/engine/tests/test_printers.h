#pragma once
// gtest shows texts as UTF-8.
#include <ostream>

#include "platform/core/cstring.h"

inline void PrintTo(const CString& text, std::ostream* out) { *out << '"' << text.ToUtf8() << '"'; }

#pragma once
#include "platform/core/cstring.h"

// Identifier quoting styles of a table's SQL dialect.
inline constexpr int kQuoteDouble = 0;
inline constexpr int kQuoteGrave = 1;
inline constexpr int kQuoteBrackets = 2;
inline constexpr int kQuoteNone = 3;

// The name between the style's delimiters, with the closing delimiter doubled inside it so a
// name cannot end the identifier early; style 3 leaves the name bare; other styles give "".
CString QuoteIdentifier(int style, const CString& name);
// True when every character is at most U+0020 (also for an empty text).
bool IsBlankText(const CString& text);

#pragma once
// What the designer's sorted lists, combos and links do with their texts: ignore case.
#include "platform/core/collections.h"

// Whether text begins with prefix (ignoring case); an empty prefix begins every text.
bool StartsWithNoCase(const CString& text, const CString& prefix);

// The first item that begins with prefix (ignoring case); -1 when none does.
int FindByPrefix(const CStringArray& items, const CString& prefix);
// Orders the items ignoring case; equal texts keep their order.
void SortNoCase(CStringArray& items);

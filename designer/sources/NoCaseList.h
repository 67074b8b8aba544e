#pragma once
// What the link dialogs' sorted lists and combos do with their texts: ignore case.
#include "platform/core/collections.h"

// The first item that begins with prefix (ignoring case); -1 when none does.
int FindByPrefix(const CStringArray& items, const CString& prefix);
// Orders the items ignoring case; equal texts keep their order.
void SortNoCase(CStringArray& items);

#pragma once
// The expressions of a level, a member property or a measure as project files hold them: a
// count, then each query key and its expression.
#include <functional>

#include "platform/core/archive.h"
#include "platform/core/collections.h"

void StoreExpressions(CArchive& ar, const CMapStringToString& expressions);
// Each pair goes through set, the owner's own rule for keys. A negative count is a damaged file.
void LoadExpressions(CArchive& ar, const std::function<void(const CString& key, const CString& expression)>& set);

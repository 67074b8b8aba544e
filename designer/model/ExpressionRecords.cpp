#include "designer/model/ExpressionRecords.h"

#include "designer/model/ProjectFileError.h"

void StoreExpressions(CArchive& ar, const CMapStringToString& expressions) {
  ar << static_cast<int32_t>(expressions.GetCount());
  for (const auto& [key, expression] : expressions) ar << key << expression;
}

void LoadExpressions(CArchive& ar, const std::function<void(const CString& key, const CString& expression)>& set) {
  const int32_t count = ReadCount(ar);
  for (int32_t entry_idx = 0; entry_idx < count; ++entry_idx) {
    const CString key = ar.ReadString();
    set(key, ar.ReadString());
  }
}

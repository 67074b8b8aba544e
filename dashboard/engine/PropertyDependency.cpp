/*
 * Splits the rule's value list anew on each call and stops at the first matching piece.
 */
#include "dashboard/engine/PropertyDependency.h"

#include "platform/core/split_array.h"

bool CPropertyDependency::DisablesFor(const CString& owner_value) const {
  const CSplitArray values(m_strValues, u"|");
  for (const CString& value : values) {
    if (value.CompareNoCase(owner_value) == 0) return true;
  }
  return false;
}

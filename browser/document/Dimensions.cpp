/*
 * Searches in list order and returns the first match, which the list still owns.
 */
#include "browser/document/Dimensions.h"

CDimension* CDimensions::FindByName(const CString& name) const {
  for (const auto& dimension : *this) {
    if (dimension->m_strName == name) return dimension.get();
  }
  return nullptr;
}

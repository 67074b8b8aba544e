#pragma once
#include "browser/document/Dimension.h"

// The cube's dimensions in catalog order.
class CDimensions : public COwningArray<CDimension> {
 public:
  // Exact, case-sensitive; null when absent.
  CDimension* FindByName(const CString& name) const;
};

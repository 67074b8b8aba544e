#pragma once
// A rule of one property about another of the same array: the target is disabled in the grid
// while the owner's value equals one of the "|"-separated values, ignoring case.
#include "platform/core/cstring.h"

class CMyProperty;

class CPropertyDependency {
 public:
  CPropertyDependency(CMyProperty* target, const CString& values) : m_strValues(values), m_pTarget(target) {}

  // True when the owner's value disables the target.
  bool DisablesFor(const CString& owner_value) const;

  CString m_strValues;
  CMyProperty* m_pTarget;  // not owned
};

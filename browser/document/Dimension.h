#pragma once
#include "browser/document/Level.h"
#include "platform/core/collections.h"

// A cube dimension other than Measures, as read from the catalog.
class CDimension {
 public:
  explicit CDimension(CString name = {}) : m_strName(std::move(name)) {}

  // "[name]" or "[name].[all member]", "]" doubled inside each name: the axis value of the
  // whole dimension.
  CString GetUniqueName() const;
  // Null when the index is outside the levels.
  CLevel* GetLevel(int index) const;
  // Exact, case-sensitive; null when absent.
  CLevel* FindLevel(const CString& name) const;

  CString m_strName;
  COwningArray<CLevel> m_Levels;  // the first hierarchy's levels, "(All)" included
  CString m_strAllMember;         // first member of the "(All)" level; empty without one
};

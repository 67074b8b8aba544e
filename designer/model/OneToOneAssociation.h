#pragma once
#include "platform/core/collections.h"

class CArchive;

// One category of a mapping step and the source values mapped to it.
class COneToOneAssociation {
 public:
  COneToOneAssociation() = default;
  COneToOneAssociation(const COneToOneAssociation& other) = default;
  virtual ~COneToOneAssociation() = default;

  virtual void Serialize(CArchive& ar);

  CString m_strCategory;
  CStringArray m_arrValues;
};

#pragma once
#include "designer/model/OneToOneAssociation.h"
#include "designer/model/TransformationGroupBase.h"
#include "platform/core/collections.h"

// Maps listed values to categories through a dictionary declared at script level.
class CTransformationGroupOneToOneMapping : public CTransformationGroupBase {
 public:
  CTransformationGroupOneToOneMapping() = default;
  CTransformationGroupOneToOneMapping(const CTransformationGroupOneToOneMapping& other);

  void Serialize(CArchive& ar) override;
  int GetType() const override { return kTransformMapping; }
  CString GetDescription() const override { return u"Group values into categories"; }
  std::unique_ptr<CTransformationGroupBase> Clone() const override;
  void GetCode(CStringArray& lines, const CString& key) const override;
  void GetDeclarations(CStringArray& lines, const CString& key) const override;

  COwningArray<COneToOneAssociation> m_arrCategories;
  CString m_strDefaultCategory;  // empty: unmapped values keep their value
};

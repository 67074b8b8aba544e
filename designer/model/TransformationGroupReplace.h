#pragma once
#include <cstdint>

#include "designer/model/TransformationGroupBase.h"

// Replaces every occurrence of a substring.
class CTransformationGroupReplace : public CTransformationGroupBase {
 public:
  void Serialize(CArchive& ar) override;
  int GetType() const override { return kTransformReplace; }
  CString GetDescription() const override;
  std::unique_ptr<CTransformationGroupBase> Clone() const override;
  void GetCode(CStringArray& lines, const CString& key) const override;

  CString m_strFind;
  CString m_strReplacement;
  int32_t m_nMatchCase = 0;
};

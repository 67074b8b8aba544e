#pragma once
#include "designer/model/TransformationGroupBase.h"

// User-written VBScript statements that read and assign a.
class CTransformationGroupCustom : public CTransformationGroupBase {
 public:
  void Serialize(CArchive& ar) override;
  int GetType() const override { return kTransformCustom; }
  CString GetDescription() const override { return u"Custom Transformation"; }
  std::unique_ptr<CTransformationGroupBase> Clone() const override;
  void GetCode(CStringArray& lines, const CString& key) const override;

  CString m_strCode;  // lines separated by CR LF
};

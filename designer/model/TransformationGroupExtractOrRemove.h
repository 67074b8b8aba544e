#pragma once
#include <cstdint>

#include "designer/model/TransformationGroupBase.h"

// Keeps (extract) or drops (remove) characters at one end of the value: a count of them,
// or all up to a delimiter text searched from that end.
class CTransformationGroupExtractOrRemove : public CTransformationGroupBase {
 public:
  void Serialize(CArchive& ar) override;
  int GetType() const override { return kTransformExtractOrRemove; }
  CString GetDescription() const override;
  std::unique_ptr<CTransformationGroupBase> Clone() const override;
  void GetCode(CStringArray& lines, const CString& key) const override;
  void GetFunctionCode(CStringArray& lines, const CString& key, CScriptDeclarations& declarations) const override;

  bool m_bExtract = true;
  bool m_bFromLeft = true;
  bool m_bByCount = true;
  CString m_strDelimiter;
  int32_t m_nCount = 0;
  bool m_bIncludeDelimiter = false;
  bool m_bMatchCase = false;

 private:
  void AppendByCount(CStringArray& lines) const;
  void AppendByText(CStringArray& lines, CScriptDeclarations& declarations) const;
};

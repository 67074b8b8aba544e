#pragma once
#include "designer/model/TransformationGroupBase.h"

// Reads a number from text written with a given decimal symbol.
class CTransformationGroupConvertToNumber : public CTransformationGroupBase {
 public:
  void Serialize(CArchive& ar) override;
  int GetType() const override { return kTransformConvertToNumber; }
  CString GetDescription() const override;
  std::unique_ptr<CTransformationGroupBase> Clone() const override;
  // The script host's own decimal symbol is found when the script runs.
  void GetCode(CStringArray& lines, const CString& key) const override;

  CString m_strDecimalSymbol;
};

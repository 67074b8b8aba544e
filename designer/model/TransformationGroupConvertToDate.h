#pragma once
#include "designer/model/TransformationGroupBase.h"

// Reads a date from text by a format of tokens (%Y %MN %M %D %H %N %S) and month names.
class CTransformationGroupConvertToDate : public CTransformationGroupBase {
 public:
  void Serialize(CArchive& ar) override;
  int GetType() const override { return kTransformConvertToDate; }
  CString GetDescription() const override;
  std::unique_ptr<CTransformationGroupBase> Clone() const override;
  void GetCode(CStringArray& lines, const CString& key) const override;

  CString m_strFormat;
  CString m_strMonthNames;  // twelve names separated by ";"
};

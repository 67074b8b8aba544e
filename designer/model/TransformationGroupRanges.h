#pragma once
#include "designer/model/Range.h"
#include "designer/model/TransformationGroupBase.h"
#include "platform/core/collections.h"

// Groups numbers into labelled ranges, tested in list order; the sort key keeps that order.
class CTransformationGroupRanges : public CTransformationGroupBase {
 public:
  CTransformationGroupRanges() = default;
  CTransformationGroupRanges(const CTransformationGroupRanges& other);

  void Serialize(CArchive& ar) override;
  int GetType() const override { return kTransformRanges; }
  CString GetDescription() const override { return u"Group numbers into ranges"; }
  std::unique_ptr<CTransformationGroupBase> Clone() const override;
  void GetCode(CStringArray& lines, const CString& key) const override;
  void GetSortCode(CStringArray& lines, const CString& key) const override;

  COwningArray<CRange> m_arrRanges;

 private:
  // One If / ElseIf per range, each followed by the value line of value_of(index).
  template <class ValueOf>
  void AppendTests(CStringArray& lines, ValueOf value_of) const;
};

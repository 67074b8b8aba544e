#pragma once
#include <cstdint>
#include <memory>

#include "platform/core/cstring.h"

class CArchive;

inline constexpr int32_t kRangeLowerBound = 1;
inline constexpr int32_t kRangeUpperBound = 2;

// One labelled interval of a ranges step; each bound applies only when its bit is set.
class CRange {
 public:
  CRange() = default;
  CRange(const CRange& other) = default;
  virtual ~CRange() = default;

  virtual void Serialize(CArchive& ar);
  std::unique_ptr<CRange> Clone() const { return std::make_unique<CRange>(*this); }

  // ">=10", ">10" ... or empty when the bound does not apply.
  CString GetLowerBoundText() const;
  CString GetUpperBoundText() const;
  // The script test of a value in a: bounds joined by And; "True" when no bound applies.
  CString GetCondition() const;
  // The shortest text that reads back as the same number, so that a bound survives being shown
  // and read again, and the script tests exactly the stored bound.
  static CString BoundNumberText(double value);

  CString m_strLabel;
  double m_dLowerBound = 0;
  double m_dUpperBound = 0;
  bool m_bLowerIncluded = false;
  bool m_bUpperIncluded = false;
  int32_t m_nBoundsPresent = 0;
};

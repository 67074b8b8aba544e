#include "designer/model/Range.h"

#include <charconv>
#include <iterator>
#include <string>

#include "platform/core/archive.h"

namespace {

CString BoundText(const char16_t* sign, double bound) { return sign + CRange::BoundNumberText(bound); }

}  // namespace

void CRange::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_strLabel << m_dLowerBound << m_dUpperBound << m_bLowerIncluded << m_bUpperIncluded << m_nBoundsPresent;
  } else {
    ar >> m_strLabel >> m_dLowerBound >> m_dUpperBound >> m_bLowerIncluded >> m_bUpperIncluded >> m_nBoundsPresent;
  }
}

CString CRange::BoundNumberText(double value) {
  char digits[32];
  const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
  return CString(std::string(digits, result.ptr));
}

CString CRange::GetLowerBoundText() const {
  if (!(m_nBoundsPresent & kRangeLowerBound)) return {};
  return BoundText(m_bLowerIncluded ? u">=" : u">", m_dLowerBound);
}

CString CRange::GetUpperBoundText() const {
  if (!(m_nBoundsPresent & kRangeUpperBound)) return {};
  return BoundText(m_bUpperIncluded ? u"<=" : u"<", m_dUpperBound);
}

CString CRange::GetCondition() const {
  // A range without bounds takes every value; an empty test would not compile.
  if (!(m_nBoundsPresent & (kRangeLowerBound | kRangeUpperBound))) return u"True";
  CString condition;
  if (m_nBoundsPresent & kRangeLowerBound) condition += u"a" + GetLowerBoundText();
  if ((m_nBoundsPresent & 3) == 3) condition += u" And ";
  if (m_nBoundsPresent & kRangeUpperBound) condition += u"a" + GetUpperBoundText();
  return condition;
}

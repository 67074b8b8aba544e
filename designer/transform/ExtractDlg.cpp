/*
 * Shows the values of one step mode and takes them back after OK. LoadFromStep comes first,
 * OnInitDialog then fills the count text, and OnOK parses that text into m_nCount, which
 * StoreToStep hands to the step.
 */
#include "designer/transform/ExtractDlg.h"

#include <cstdint>
#include <optional>

namespace {

constexpr int64_t kMaxCount = 2147483647;

// Digits only, at most 2^31-1; nothing for anything else.
std::optional<int> ParseCount(CString text) {
  text.Trim();
  // Ten digits are at most 9999999999, which fits int64_t, so the sum below cannot overflow before
  // the limit is tested.
  if (text.IsEmpty() || text.GetLength() > 10) return std::nullopt;
  int64_t value = 0;
  for (int char_idx = 0; char_idx < text.GetLength(); ++char_idx) {
    const char16_t c = text[char_idx];
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  if (value > kMaxCount) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

void CExtractDlg::LoadFromStep(const CTransformationGroupExtractOrRemove& step) {
  m_strTitle = step.GetDescription();
  m_nMode = step.m_bByCount ? 0 : 1;
  m_nCount = step.m_bByCount ? step.m_nCount : 0;
  if (step.m_bByCount) return;
  m_strDelimiter = step.m_strDelimiter;
  m_nInclude = step.m_bIncludeDelimiter ? 1 : 0;
  m_nMatchCase = step.m_bMatchCase ? 1 : 0;
}

void CExtractDlg::StoreToStep(CTransformationGroupExtractOrRemove& step) const {
  step.m_bByCount = m_nMode == 0;
  // Only the active mode's fields are written; the step keeps its old values for the other mode.
  if (step.m_bByCount) {
    step.m_nCount = m_nCount;
    return;
  }
  step.m_strDelimiter = m_strDelimiter;
  step.m_bIncludeDelimiter = m_nInclude == 1;
  step.m_bMatchCase = m_nMatchCase == 1;
}

bool CExtractDlg::OnInitDialog() {
  if (!m_strTitle.IsEmpty()) m_strCaption = m_strTitle;
  // OnOK parses the count in delimiter mode too, so the disabled edit needs a valid text; after
  // LoadFromStep it gets "0" there.
  if (m_strCount.IsEmpty()) m_strCount = CountText();
  EnableModeControls();
  return true;
}

void CExtractDlg::EnableModeControls() {
  const bool by_count = m_nMode == 0;
  EnableControl(IDC_COUNT, by_count);
  EnableControl(IDC_DELIMITER, !by_count);
  EnableControl(IDC_INCLUDE, !by_count);
  EnableControl(IDC_MATCH_CASE, !by_count);
}

CString CExtractDlg::CountText() const {
  CString text;
  text.Format(u"%d", m_nCount);
  return text;
}

bool CExtractDlg::OnOK() {
  // On failure m_nCount keeps its previous value.
  const auto count = ParseCount(m_strCount);
  if (!count) {
    AfxMessageBox(u"Enter an integer.");
    return false;
  }
  m_nCount = *count;
  return true;
}

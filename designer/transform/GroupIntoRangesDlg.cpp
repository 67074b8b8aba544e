/*
 * Edits a list of ranges that the dialog owns while it is open. LoadFromStep clones the step's
 * ranges into m_arrRanges, OnInitDialog moves them to m_rows, the commands work on m_rows, and
 * OnOK moves them back for StoreToStep. The selection holds row indexes, so whatever reorders or
 * removes rows resets it, and the buttons follow from it.
 */
#include "designer/transform/GroupIntoRangesDlg.h"

#include <algorithm>

#include "designer/transform/InitRangesDlg.h"
#include "designer/transform/RangeDlg.h"
#include "platform/core/locale.h"

namespace {

// Ranks a range by which bounds it has; RangeSortsBefore compares bound values only within class
// 1.
int SortClass(const CRange& range) {
  switch (range.m_nBoundsPresent & (kRangeLowerBound | kRangeUpperBound)) {
    case kRangeUpperBound: return 0;
    case kRangeLowerBound | kRangeUpperBound: return 1;
    case 0: return 2;
    default: return 3;
  }
}

CString NumberText(double value, const CString& decimal_symbol) {
  CString text;
  // %g gives six significant digits, so a label may be rounded while the range keeps the full
  // bound.
  text.Format(u"%g", value);
  text.Replace(u".", decimal_symbol);
  return text;
}

std::unique_ptr<CRange> MakeRange(const CString& name, double lower, std::optional<double> upper) {
  auto range = std::make_unique<CRange>();
  range->m_strLabel = name;
  range->m_dLowerBound = lower;
  range->m_bLowerIncluded = true;
  range->m_nBoundsPresent = kRangeLowerBound;
  if (upper) {
    range->m_dUpperBound = *upper;
    range->m_nBoundsPresent |= kRangeUpperBound;
  }
  return range;
}

}  // namespace

// Every comma becomes a point and parsing stops at the first character that does not fit: "1,5"
// gives 1.5, "12 km" gives 12 and "1,234.5" gives 1.234.
double ReadLeadingNumber(const CString& text) {
  CString number = text;
  number.Replace(u',', u'.');
  return _wtof(number.GetString());
}

CGroupIntoRangesDlg::CGroupIntoRangesDlg(int new_set)
    : CDialogLogic(IDD), m_nNewSet(new_set), m_strDecimalSymbol(pelmaris::core::Locale::Current().decimal_symbol) {}

bool CGroupIntoRangesDlg::RangeSortsBefore(const CRange& first, const CRange& second) {
  const int first_class = SortClass(first);
  const int second_class = SortClass(second);
  if (first_class != second_class) return first_class < second_class;
  // Outside class 1 neither range sorts before the other, so the stable sort leaves them in their
  // existing order.
  return first_class == 1 && first.m_dLowerBound < second.m_dLowerBound;
}

void CGroupIntoRangesDlg::LoadFromStep(const CTransformationGroupRanges& step) {
  m_arrRanges.RemoveAll();
  for (const auto& range : step.m_arrRanges) m_arrRanges.Add(range->Clone());
}

// Call it after OnOK; until then the ranges are in m_rows and the step would end up with an empty
// list.
void CGroupIntoRangesDlg::StoreToStep(CTransformationGroupRanges& step) {
  step.m_arrRanges.RemoveAll();
  while (!m_arrRanges.IsEmpty()) step.m_arrRanges.Add(m_arrRanges.Release(0));
}

bool CGroupIntoRangesDlg::OnInitDialog() {
  m_rows.clear();
  while (!m_arrRanges.IsEmpty()) m_rows.push_back(m_arrRanges.Release(0));
  if (m_nNewSet == 1) {
    // The proposal opens a modal dialog of its own, so it waits for a timer tick after this method
    // has returned.
    SetTimer(kProposeTimer, 10);
  } else {
    SortRows();
  }
  UpdateButtons();
  return true;
}

void CGroupIntoRangesDlg::OnTimer(UINT_PTR timer_id) {
  if (timer_id != kProposeTimer) return;
  // The timer repeats, so it is stopped before the modal dialog runs; otherwise later ticks could
  // open the proposal again.
  KillTimer(kProposeTimer);
  ProposeRanges();
}

void CGroupIntoRangesDlg::ProposeRanges() {
  CInitRangesDlg init;
  init.m_strStart = u"0";
  init.m_strEnd = u"10000";
  init.m_strStep = u"2000";
  // On cancel the rows stay as they are.
  if (RunModal(init) != IDOK) return;
  // With the values preset above this gives 0-2000, 2000-4000 and so on to 8000-10000, then an
  // open range from 10000. A step of zero or less skips the loop and adds just the open range. The
  // row limit also counts rows that were in the list before.
  const double start = ReadLeadingNumber(init.m_strStart);
  const double end = ReadLeadingNumber(init.m_strEnd);
  const double step = ReadLeadingNumber(init.m_strStep);
  // Each bound from start and its index, so that rounding does not add up over the steps.
  for (int step_idx = 0; step > 0 && GetRowCount() <= kMaxProposedRows; ++step_idx) {
    const double lower = start + step_idx * step;
    if (!(lower < end)) break;
    const double upper = start + (step_idx + 1) * step;
    m_rows.push_back(MakeRange(NumberText(lower, m_strDecimalSymbol) + u"-" + NumberText(upper, m_strDecimalSymbol),
                               lower, upper));
  }
  m_rows.push_back(MakeRange(u"More than " + NumberText(end, m_strDecimalSymbol), end, std::nullopt));
  SortRows();
}

void CGroupIntoRangesDlg::OnAdd() {
  CRangeDlg dialog;
  if (RunModal(dialog) != IDOK) return;
  auto range = std::make_unique<CRange>();
  dialog.StoreToRange(*range);
  m_rows.push_back(std::move(range));
  SortRows();
}

void CGroupIntoRangesDlg::OnModify() {
  if (m_selection.size() != 1) return;
  // The reference is to the range object, not to its slot in m_rows. Sorting moves the owning
  // pointers and leaves the object in place, so the reference still holds after SortRows.
  CRange& range = *m_rows[static_cast<std::size_t>(m_selection.front())];
  CRangeDlg dialog;
  dialog.LoadFromRange(range);
  if (RunModal(dialog) != IDOK) return;
  dialog.StoreToRange(range);
  // Sorting clears the selection, so the row is looked up again by its address.
  SortRows();
  // The modified range stays selected wherever the sort put it.
  const auto row = std::find_if(m_rows.begin(), m_rows.end(), [&range](const auto& each) { return each.get() == &range; });
  SetSelection({static_cast<int>(row - m_rows.begin())});
}

void CGroupIntoRangesDlg::OnDelete() {
  if (m_selection.empty()) return;
  if (AfxMessageBox(u"Are you sure you want to delete these items ?", MB_YESNO) != IDYES) return;
  std::vector<int> rows = m_selection;
  // Rows are erased from the highest index down, so that the remaining indexes stay right: for
  // rows 1 and 3, erasing 1 first would shift row 3 to 2.
  std::sort(rows.rbegin(), rows.rend());
  for (const int row : rows) m_rows.erase(m_rows.begin() + row);
  SetSelection({});
}

bool CGroupIntoRangesDlg::OnOK() {
  // Anything left in m_arrRanges is dropped first, so that the result holds just the rows of the
  // list.
  m_arrRanges.RemoveAll();
  for (auto& row : m_rows) m_arrRanges.Add(std::move(row));
  m_rows.clear();
  return true;
}

// Leaves the selection ascending, without duplicates and within the list; with four rows, {3, 1,
// 3, -1} becomes {1, 3}. OnModify and OnDelete index m_rows with it unchecked.
void CGroupIntoRangesDlg::SetSelection(std::vector<int> rows) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::erase_if(rows, [this](int row) { return row < 0 || row >= GetRowCount(); });
  m_selection = std::move(rows);
  UpdateButtons();
}

void CGroupIntoRangesDlg::SortRows() {
  std::stable_sort(m_rows.begin(), m_rows.end(),
                   [](const auto& first, const auto& second) { return RangeSortsBefore(*first, *second); });
  // The old indexes may now point at other ranges.
  SetSelection({});
}

void CGroupIntoRangesDlg::UpdateButtons() {
  EnableControl(IDC_MODIFY, m_selection.size() == 1);
  EnableControl(IDC_DELETE, !m_selection.empty());
}

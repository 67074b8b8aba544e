/*
 * Loads the distinct values from a file, sorts them for the list and turns the selected indexes
 * into one text on OK.
 */
#include "designer/shell/FilterDistinctValuesDlg.h"

#include <algorithm>

#include "designer/shell/SortedItems.h"
#include "designer/sources/ValuesFile.h"

CFilterDistinctValuesDlg::CFilterDistinctValuesDlg(bool multiple, const CString& valuesFile)
    : CDialogLogic(IDD), m_multiple(multiple), m_valuesFile(valuesFile) {
  m_strCaption = u"Distinct values";
}

bool CFilterDistinctValuesDlg::OnInitDialog() {
  m_values = ReadValuesFile(m_valuesFile);
  SortTexts(m_values);
  m_selection.clear();
  return true;
}

bool CFilterDistinctValuesDlg::OnOK() {
  // Works on a sorted copy without duplicates, so a selection of 3, 1, 3 gives rows 1 and 3 once
  // each, in list order.
  std::vector<int> selection = m_selection;
  std::sort(selection.begin(), selection.end());
  selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
  m_result.Empty();
  bool first = true;
  for (const int index : selection) {
    if (index < 0 || index >= static_cast<int>(m_values.size())) continue;
    // The flag is used rather than a test for an empty m_result, because the first selected value
    // can itself be empty and still needs its separator.
    if (!first) m_result += u"\r\n";
    m_result += m_values[static_cast<std::size_t>(index)];
    first = false;
  }
  return true;
}

#include "designer/shell/FilterDistinctValuesDlg.h"

#include <algorithm>

#include "designer/model/ScriptHost.h"
#include "designer/shell/SortedItems.h"

std::vector<CString> ReadDistinctValues(const CString& path) {
  const CString text = ReadUtf16File(path);
  std::vector<CString> values;
  int start = 0;
  for (int end = text.Find(u"\r\n"); end >= 0; end = text.Find(u"\r\n", start)) {
    values.push_back(text.Mid(start, end - start));
    start = end + 2;
  }
  SortTexts(values);
  return values;
}

CFilterDistinctValuesDlg::CFilterDistinctValuesDlg(bool multiple, const CString& valuesFile)
    : CDialogLogic(IDD), m_multiple(multiple), m_valuesFile(valuesFile) {
  m_strCaption = u"Distinct values";
}

bool CFilterDistinctValuesDlg::OnInitDialog() {
  m_values = ReadDistinctValues(m_valuesFile);
  m_selection.clear();
  return true;
}

bool CFilterDistinctValuesDlg::OnOK() {
  std::vector<int> selection = m_selection;
  std::sort(selection.begin(), selection.end());
  selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
  m_result.Empty();
  bool first = true;
  for (const int index : selection) {
    if (index < 0 || index >= static_cast<int>(m_values.size())) continue;
    if (!first) m_result += u"\r\n";
    m_result += m_values[static_cast<std::size_t>(index)];
    first = false;
  }
  return true;
}

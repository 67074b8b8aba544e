/*
 * Turns a map of source names and types into sorted, unticked rows and later carries the ticks
 * back by key. The rows hold their own key and type, so the map's values can be emptied and reused
 * to mark the choice. Emptying has to follow building, or the types would be lost.
 */
#include "designer/sources/TableListRows.h"

#include <algorithm>

#include "designer/sources/DottedSourceName.h"

namespace {

// Letters A to Z folded, then code units: the order of a case-insensitive compare.
bool LessIgnoringCase(const CString& a, const CString& b) {
  CString lower_a = a;
  CString lower_b = b;
  lower_a.MakeLower();
  lower_b.MakeLower();
  return lower_a.Compare(lower_b) < 0;
}

}  // namespace

std::vector<CTableListRow> BuildTableListRows(const CMapStringToString& tables) {
  std::vector<CTableListRow> rows;
  for (const auto& [key, type] : tables) {
    rows.push_back({key, type, DottedSourceName(key), false});
  }
  // Type comes before name in the compared text, so "TABLE:orders" sorts ahead of "VIEW:accounts".
  std::stable_sort(rows.begin(), rows.end(), [](const CTableListRow& a, const CTableListRow& b) {
    return LessIgnoringCase(a.type + u":" + a.key, b.type + u":" + b.key);
  });
  return rows;
}

void MarkCheckedTables(const std::vector<CTableListRow>& rows, CMapStringToString& tables) {
  for (const CTableListRow& row : rows) {
    if (!row.checked) continue;
    if (CString* value = tables.Find(row.key)) *value = u"1";
  }
}

void ClearChoices(CMapStringToString& tables) {
  for (auto& entry : tables) entry.second.Empty();
}

int FindRowByKey(const std::vector<CTableListRow>& rows, const CString& key) {
  for (size_t row_idx = 0; row_idx < rows.size(); ++row_idx) {
    if (rows[row_idx].key == key) return static_cast<int>(row_idx);
  }
  return -1;
}

int CommonEndingLength(const CString& a, const CString& b) {
  // The shorter length bounds the loop: "orders.id" and "id" give 2, an empty text gives 0.
  const int shorter = std::min(a.GetLength(), b.GetLength());
  int count = 0;
  while (count < shorter && a.GetAt(a.GetLength() - 1 - count) == b.GetAt(b.GetLength() - 1 - count)) ++count;
  return count;
}

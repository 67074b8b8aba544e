#pragma once
// The rows of the table choosers: grouped by type, then by name, both ignoring case.
#include <vector>

#include "platform/core/collections.h"

struct CTableListRow {
  CString key;   // the map key: a source name
  CString type;
  CString text;  // what the Name column shows: the key with its line feed as a point
  bool checked = false;
};

// Rows for every entry of the map in the lists' order.
std::vector<CTableListRow> BuildTableListRows(const CMapStringToString& tables);
// Every value becomes empty: in a chooser's map nothing is chosen until OK.
void ClearChoices(CMapStringToString& tables);
// The index of the row whose key is key, or -1.
int FindRowByKey(const std::vector<CTableListRow>& rows, const CString& key);
// How many characters the two texts have equal at their ends.
int CommonEndingLength(const CString& a, const CString& b);

// Sets the value of each ticked row's key to "1" (keys no longer in the map are skipped).
void MarkCheckedTables(const std::vector<CTableListRow>& rows, CMapStringToString& tables);

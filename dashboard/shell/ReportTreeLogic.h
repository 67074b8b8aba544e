#pragma once
// The report tree's decisions without the tree: its height, which item an update selects, and
// deleting and moving reports in the document.
#include <memory>

#include "dashboard/engine/DashboardDoc.h"

inline constexpr UINT ID_DELETE_REPORT = 32776;
inline constexpr UINT ID_MOVE_REPORT_UP = 33034;
inline constexpr UINT ID_MOVE_REPORT_DOWN = 33035;

// The tree's height: its items plus half an item, at most a third of the view.
int ReportTreeHeight(int item_height, int item_count, int view_height);

// The report the rebuilt tree selects: the first that is the report to select or the shown
// item; null selects the root.
CMyReport* ReportToSelectAfterUpdate(const CDashboardDoc& document);

// The report's index in the document, -1 when it is none of them (the dashboard).
int FindReportIndex(const CDashboardDoc& document, const CPropertyArray* object);

// Removes the report (the shown item is cleared first), marks the document modified and
// updates the views; the report object is returned so that it outlives the update. Null when
// the object is not a report of the document.
std::unique_ptr<CMyReport> DeleteReport(CDashboardDoc& document, const CPropertyArray* object);

// Swaps the report with its neighbour (step -1 up, +1 down) and marks the document modified;
// false when there is no neighbour that way.
bool MoveReport(CDashboardDoc& document, const CPropertyArray* object, int step);
bool CanMoveReport(const CDashboardDoc& document, const CPropertyArray* object, int step);

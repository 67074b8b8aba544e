#pragma once
// The dashboard's own properties: the report type "395", the page template, and the
// properties its template's tags create.
#include "dashboard/engine/PropertyArray.h"

// A group's row and column counts are the properties "<group>" + these.
inline constexpr char16_t kGroupRowsKey[] = u":Number of Rows";
inline constexpr char16_t kGroupColumnsKey[] = u":Number of Columns";

class CDashboard : public CPropertyArray {
 public:
  // Rebuilds group, colour and text properties from "General:Template", prunes those whose
  // tags are gone, then applies the pending values.
  void RefreshProperties() override;
  // Empties the render strings, recreates the declared properties and refreshes. The pending
  // values are kept.
  void SetDefaults();
  // False when a stored row or column count of a group is beyond the integer editor's range,
  // more than a page can hold.
  bool GroupCountsFitThePage() const;
};

// The default page template of a new dashboard.
CString DefaultDashboardTemplate();

// The positions ("main_row1" ...) of the dashboard's groups in template order.
void ListPortletPositions(CStringArray& positions, const CDashboard& dashboard);

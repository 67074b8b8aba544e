#pragma once
// What the property grid shows for the shown item, and how an edit goes back into the model;
// the grid window only turns these items into toolkit items and back.
#include <variant>
#include <vector>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/PropertyValues.h"

enum class GridItemKind {
  Text,            // 1
  CubeFile,        // 2
  Mdx,             // 3
  HtmlTemplate,    // 4
  Font,            // 5
  EditableChoice,  // 6, 7: options, free text allowed
  Colour,          // 8: number is a COLORREF
  Choice,          // 9, 13 - 16: options only
  Integer,         // 10: 0 to 65535
  Boolean,         // 11
  ColorPalette,    // 12
};

struct GridItem {
  CMyProperty* property = nullptr;
  GridItemKind kind = GridItemKind::Text;
  CString label;
  CString description;
  CString text;  // the value of text and choice items
  long number = 0;
  bool flag = false;
  FontDescription font;
  CStringArray options;
};

struct GridGroup {
  CString name;
  std::vector<GridItem> items;
};

// Marks the shown item's visible properties and lists them by category, in property order;
// nothing when no item is shown. Refills the document's portlet positions first.
std::vector<GridGroup> BuildPropertyGridModel(CDashboardDoc& document);

// Tells apart the value kinds the grid reports: text, number (colour or integer), boolean, font.
using GridValue = std::variant<CString, long, bool, FontDescription>;

// Stores an edited value: fonts encoded, colours and numbers as "%d", booleans "1"/"0", texts
// through SetPropertyValue (a report type name becomes its id).
void WriteBackValue(CMyProperty& property, const GridValue& value);

// The targets of the property's dependencies and whether each is enabled for its value.
std::vector<std::pair<CMyProperty*, bool>> DependencyStates(const CMyProperty& property);

struct PropertyChange {
  bool rename_tree_item = false;  // "General:Name" changed: the tree shows the new text
  bool refill_grid = false;       // after the grid's own event: report type or template changed
  bool scan_templates = false;    // a template changed: look for the files it refers to
};

// Writes the edit back, re-marks or refreshes what the change affects and marks the document
// modified. The caller applies the dependencies, renames, refills and scans as told.
PropertyChange OnGridValueChanged(CDashboardDoc& document, CMyProperty& property, const GridValue& value);

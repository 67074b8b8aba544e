/*
 * Adds 16 pixels to the text's measured width, so empty text still gets 16.
 */
#include "platform/ui/list_cell_width.h"

#include <wx/window.h>

namespace pelmaris::ui {

int ListCellWidth(const wxWindow& list, const wxString& text) {
  constexpr int kCellMargins = 16;
  return list.GetTextExtent(text).x + kCellMargins;
}

}  // namespace pelmaris::ui

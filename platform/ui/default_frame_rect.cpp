#include "platform/ui/default_frame_rect.h"

#include <wx/display.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace pelmaris::ui {

wxRect DefaultFrameRect() {
  const wxRect area = wxDisplay(0u).GetClientArea();
  return {area.x + area.width / 10, area.y + area.height / 10, area.width * 4 / 5, area.height * 4 / 5};
}

void WidenToShow(wxTopLevelWindow& frame, wxWindow& content) {
  const int missing = content.GetBestSize().x - content.GetSize().x;
  if (missing <= 0) return;
  const wxRect area = wxDisplay(0u).GetClientArea();
  const wxRect rect = frame.GetRect();
  const int width = std::min(rect.width + missing, area.width);
  frame.SetSize(area.x + (area.width - width) / 2, rect.y, width, rect.height);
}

}  // namespace pelmaris::ui

#include "platform/ui/default_frame_rect.h"

#include <wx/display.h>

namespace pelmaris::ui {

wxRect DefaultFrameRect() {
  const wxRect area = wxDisplay(0u).GetClientArea();
  return {area.x + area.width / 10, area.y + area.height / 10, area.width * 4 / 5, area.height * 4 / 5};
}

}  // namespace pelmaris::ui

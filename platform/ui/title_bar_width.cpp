#include "platform/ui/title_bar_width.h"

#include <wx/window.h>

namespace pelmaris::ui {
namespace {

// The window manager's title bar beside the title: its icon, its buttons and their gaps.
constexpr int kTitleBarRoom = 120;

}  // namespace

int TitleBarWidth(const wxWindow& window, const wxString& title) {
  const wxFont bold = window.GetFont().Bold();
  int width = 0;
  int height = 0;
  window.GetTextExtent(title, &width, &height, nullptr, nullptr, &bold);
  return width + kTitleBarRoom;
}

}  // namespace pelmaris::ui

#include "platform/ui/testing/ribbon_menu.h"

#include <wx/ribbon/buttonbar.h>

#include "platform/ui/ribbon_bar.h"

namespace pelmaris::ui::testing {
namespace {

// The nth item of the bar with that id, or null.
wxRibbonButtonBarButtonBase* NthItem(wxRibbonButtonBar& bar, int id, int nth) {
  for (size_t item_idx = 0; item_idx < bar.GetButtonCount(); ++item_idx) {
    wxRibbonButtonBarButtonBase* item = bar.GetItem(item_idx);
    if (bar.GetItemId(item) == id && nth-- == 0) return item;
  }
  return nullptr;
}

// A point of the item in bar coordinates: the bar reports rectangles by id only, so the
// pointer looks for it along the row of the first button of that id.
std::optional<wxPoint> PointOnItem(wxRibbonButtonBar& bar, const wxRect& first, wxRibbonButtonBarButtonBase* item) {
  const wxPoint start = first.GetPosition() + wxPoint(first.width / 2, first.height / 3);
  if (bar.GetItemById(bar.GetItemId(item)) == item) return start;
  for (int x = first.x; x < bar.GetClientSize().x; x += 6) {
    const wxPoint at(x, start.y);
    MoveInto(&bar, at);
    Pump(20);
    if (bar.GetHoveredItem() == item) return at;
  }
  return std::nullopt;
}

}  // namespace

std::vector<PopupItem> PickInRibbonMenu(CMFCRibbonBar1& ribbon, int button_id, const wxString& pick, int nth) {
  wxRibbonButtonBar* bar = ribbon.FindButtonBar(button_id);
  wxRibbonButtonBarButtonBase* item = bar ? NthItem(*bar, button_id, nth) : nullptr;
  if (!item) return {};
  const std::optional<wxPoint> at = PointOnItem(*bar, ribbon.GetButtonRect(button_id), item);
  if (!at) return {};
  return InPopup([&] { Click(bar, *at); },
                 [&pick](const std::vector<PopupItem>& items) {
                   for (std::size_t item_idx = 0; item_idx < items.size(); ++item_idx) {
                     if (!pick.empty() && items[item_idx].label == pick) return static_cast<int>(item_idx);
                   }
                   return -1;
                 });
}

void ClickRibbonButton(CMFCRibbonBar1& ribbon, int button_id) {
  const wxRect rect = ribbon.GetButtonRect(button_id);
  Click(ribbon.FindButtonBar(button_id), rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 3));
}

}  // namespace pelmaris::ui::testing

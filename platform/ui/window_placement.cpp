/*
 * Stores a window's rectangle as four profile integers and gives it back only while it can still
 * be used. Load and Write must build the same entry names.
 */
#include "platform/ui/window_placement.h"

#include <climits>

#include <wx/display.h>

#include "platform/core/profile.h"

namespace pelmaris::ui {
namespace {

// Left and top can rightly be negative, on a display left of the main one, so -1 could not mark a
// missing entry. A missing width or height fails the size test, being negative.
constexpr int kMissing = INT_MIN;

bool OnSomeDisplay(const wxRect& rect) {
  for (unsigned index = 0; index < wxDisplay::GetCount(); ++index) {
    // Sharing a part with one display is enough, so a window partly off the edge is still
    // restored.
    if (wxDisplay(index).GetGeometry().Intersects(rect)) return true;
  }
  return false;
}

}  // namespace

WindowPlacement::WindowPlacement(CString section, CString prefix)
    : section_(std::move(section)), prefix_(std::move(prefix)) {}

std::optional<wxRect> WindowPlacement::Load() const {
  const auto read = [this](const char16_t* name) {
    return core::GetProfileInt(section_, prefix_ + CString(name), kMissing);
  };
  const wxRect rect(read(u"Left"), read(u"Top"), read(u"Width"), read(u"Height"));
  if (rect.x == kMissing || rect.y == kMissing || rect.width <= 0 || rect.height <= 0) return std::nullopt;
  if (!OnSomeDisplay(rect)) return std::nullopt;
  return rect;
}

wxRect WindowPlacement::LoadOr(const wxRect& default_rect) const { return Load().value_or(default_rect); }

bool WindowPlacement::Save(const wxTopLevelWindow& window) const {
  // The rectangle of such a window is not its normal one, so the entries stored earlier stay.
  if (window.IsMaximized() || window.IsIconized()) return false;
  Write(window.GetRect());
  return true;
}

void WindowPlacement::Write(const wxRect& rect) const {
  core::WriteProfileInt(section_, prefix_ + u"Left", rect.x);
  core::WriteProfileInt(section_, prefix_ + u"Top", rect.y);
  core::WriteProfileInt(section_, prefix_ + u"Width", rect.width);
  core::WriteProfileInt(section_, prefix_ + u"Height", rect.height);
}

}  // namespace pelmaris::ui

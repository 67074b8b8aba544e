#pragma once
// A top-level window's place and size in the program's profile: <prefix>Left, <prefix>Top,
// <prefix>Width and <prefix>Height under one section.
#include <optional>

#include <wx/gdicmn.h>
#include <wx/toplevel.h>

#include "platform/core/cstring.h"

namespace pelmaris::ui {

class WindowPlacement {
 public:
  WindowPlacement(CString section, CString prefix);

  // The stored rectangle; nothing when an entry is missing, a size is 0 or less, or the
  // rectangle lies on no display.
  std::optional<wxRect> Load() const;
  // The stored rectangle, else the default.
  wxRect LoadOr(const wxRect& default_rect) const;
  // Writes the window's rectangle; writes nothing and returns false while it is maximised or
  // minimised.
  bool Save(const wxTopLevelWindow& window) const;
  void Write(const wxRect& rect) const;

 private:
  CString section_;
  CString prefix_;
};

}  // namespace pelmaris::ui

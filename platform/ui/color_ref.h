#pragma once
// COLORREF values as the documents store them (red in the low byte) to and from wx colours.
#include <cstdint>

#include <wx/colour.h>

namespace pelmaris::ui {

inline wxColour FromColorRef(std::uint32_t color) {
  return wxColour(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

inline std::uint32_t ToColorRef(const wxColour& colour) {
  return static_cast<std::uint32_t>(colour.Red()) | static_cast<std::uint32_t>(colour.Green()) << 8 |
         static_cast<std::uint32_t>(colour.Blue()) << 16;
}

}  // namespace pelmaris::ui

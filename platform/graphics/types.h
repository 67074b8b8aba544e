#pragma once
// Colours and float geometry of the drawing layer. Coordinates follow GDI+: x right, y down,
// integer coordinates are pixel centres.
#include <cstdint>

namespace pelmaris::graphics {

// 0xAARRGGBB, not premultiplied.
using Argb = std::uint32_t;

constexpr Argb MakeArgb(int alpha, int red, int green, int blue) {
  return (static_cast<Argb>(alpha & 0xFF) << 24) | (static_cast<Argb>(red & 0xFF) << 16) |
         (static_cast<Argb>(green & 0xFF) << 8) | static_cast<Argb>(blue & 0xFF);
}
constexpr int AlphaOf(Argb colour) { return static_cast<int>(colour >> 24); }
constexpr int RedOf(Argb colour) { return static_cast<int>((colour >> 16) & 0xFF); }
constexpr int GreenOf(Argb colour) { return static_cast<int>((colour >> 8) & 0xFF); }
constexpr int BlueOf(Argb colour) { return static_cast<int>(colour & 0xFF); }

struct PointF {
  float x = 0;
  float y = 0;
};

struct RectF {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

}  // namespace pelmaris::graphics

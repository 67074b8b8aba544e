#pragma once
// Brushes (solid, linear gradient, path gradient) and pens, as cairo patterns.
#include <memory>

#include "platform/graphics/path.h"
#include "platform/graphics/types.h"

typedef struct _cairo_pattern cairo_pattern_t;

namespace pelmaris::graphics {

enum class LinearGradientMode { Horizontal = 0, Vertical = 1 };

class Brush {
 public:
  static Brush Solid(Argb colour);
  // colour1 at the left (horizontal) or top (vertical) edge of box, colour2 at the opposite
  // edge; outside the box the gradient repeats (tile wrap).
  static Brush LinearGradient(const RectF& box, Argb colour1, Argb colour2, LinearGradientMode mode);
  // centre_colour at centre, surround_colour on the figure's boundary, in between by distance.
  static Brush PathGradient(const Path& path, PointF centre, Argb centre_colour, Argb surround_colour);

  ~Brush();
  Brush(Brush&& other) noexcept;
  Brush& operator=(Brush&& other) noexcept;
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;

  cairo_pattern_t* Pattern() const { return pattern_; }

 private:
  explicit Brush(cairo_pattern_t* pattern) : pattern_(pattern) {}
  cairo_pattern_t* pattern_ = nullptr;
};

// A pen centred on the line it draws.
struct Pen {
  Argb colour = 0xFF000000;
  float width = 1.0f;
};

}  // namespace pelmaris::graphics

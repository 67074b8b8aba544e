/*
 * Makes cairo patterns for solid, linear and radial colouring and manages their lifetime. Each
 * factory hands the pattern it created to a Brush, which holds that reference until it is
 * destroyed or moved from.
 */
#include "platform/graphics/brush.h"

#include <cairo.h>

#include <algorithm>
#include <utility>

namespace pelmaris::graphics {

namespace {

// Cairo takes plain colours, not premultiplied, with channels from 0 to 1.
void AddStop(cairo_pattern_t* pattern, double offset, Argb colour) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, RedOf(colour) / 255.0, GreenOf(colour) / 255.0,
                                    BlueOf(colour) / 255.0, AlphaOf(colour) / 255.0);
}

}  // namespace

Brush Brush::Solid(Argb colour) {
  return Brush(cairo_pattern_create_rgba(RedOf(colour) / 255.0, GreenOf(colour) / 255.0, BlueOf(colour) / 255.0,
                                         AlphaOf(colour) / 255.0));
}

Brush Brush::LinearGradient(const RectF& box, Argb colour1, Argb colour2, LinearGradientMode mode) {
  // Only the axis of the gradient matters, so the other coordinate is 0. A box at x = 10 of width
  // 50 runs from 10 to 60, and past 60 starts again with colour1.
  cairo_pattern_t* pattern =
      mode == LinearGradientMode::Horizontal
          ? cairo_pattern_create_linear(box.x, 0, static_cast<double>(box.x) + box.width, 0)
          : cairo_pattern_create_linear(0, box.y, 0, static_cast<double>(box.y) + box.height);
  AddStop(pattern, 0.0, colour1);
  AddStop(pattern, 1.0, colour2);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  return Brush(pattern);
}

Brush Brush::PathGradient(const Path& path, PointF centre, Argb centre_colour, Argb surround_colour) {
  // At least 1, so that a path shrunk to its centre still gives a circle with a radius.
  const double radius = std::max(1.0f, path.FarthestDistance(centre));
  cairo_pattern_t* pattern = cairo_pattern_create_radial(centre.x, centre.y, 0, centre.x, centre.y, radius);
  AddStop(pattern, 0.0, centre_colour);
  AddStop(pattern, 1.0, surround_colour);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  return Brush(pattern);
}

Brush::~Brush() {
  // Null after a move from this brush.
  if (pattern_ != nullptr) cairo_pattern_destroy(pattern_);
}

Brush::Brush(Brush&& other) noexcept : pattern_(std::exchange(other.pattern_, nullptr)) {}

Brush& Brush::operator=(Brush&& other) noexcept {
  // The old pattern passes to other and is released when other is destroyed; moving a brush onto
  // itself changes nothing.
  std::swap(pattern_, other.pattern_);
  return *this;
}

}  // namespace pelmaris::graphics

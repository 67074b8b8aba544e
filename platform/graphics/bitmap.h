#pragma once
// A 32-bit ARGB picture in memory (cairo image surface), saved as PNG.
#include "platform/core/cstring.h"
#include "platform/graphics/types.h"

typedef struct _cairo_surface cairo_surface_t;

namespace pelmaris::graphics {

class Bitmap {
 public:
  // Larger than this on a side, a picture is refused (cairo's own limit).
  static constexpr int kMaxSide = 32767;

  // Throws std::invalid_argument for a side of 0 or less or above kMaxSide.
  Bitmap(int width, int height);
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  cairo_surface_t* Surface() const { return surface_; }

  // The pixel, not premultiplied.
  Argb GetPixel(int x, int y) const;
  // False, with errno telling why where the system did, when the file cannot be written.
  bool SavePng(const CString& path) const;

 private:
  int width_;
  int height_;
  cairo_surface_t* surface_;
};

}  // namespace pelmaris::graphics

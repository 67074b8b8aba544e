#pragma once
// GDI+-style drawing on a Bitmap. Integer coordinates are pixel centres, as in GDI+, so a
// one-pixel line at y = 3 covers the pixel row 3. Text is antialiased in grey only.
#include "platform/graphics/bitmap.h"
#include "platform/graphics/brush.h"
#include "platform/graphics/font.h"
#include "platform/graphics/path.h"

typedef struct _cairo cairo_t;

namespace pelmaris::graphics {

enum class StringAlignment { Near = 0, Center = 1, Far = 2 };

class Graphics {
 public:
  explicit Graphics(Bitmap& bitmap);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  void Clear(Argb colour);
  void SetSmoothing(bool antialias);

  void TranslateTransform(float dx, float dy);
  void RotateTransform(float degrees);
  void ResetTransform();

  void FillRectangle(const Brush& brush, const RectF& rect);
  void DrawRectangle(const Pen& pen, const RectF& rect);
  void FillEllipse(const Brush& brush, const RectF& box);
  void DrawEllipse(const Pen& pen, const RectF& box);
  void FillPie(const Brush& brush, const RectF& box, float start_degrees, float sweep_degrees);
  void FillPath(const Brush& brush, const Path& path);
  void DrawPath(const Pen& pen, const Path& path);
  void DrawLine(const Pen& pen, PointF from, PointF to);

  // Draws text in box (wrapping at its width, aligned within it); a box of zero width draws
  // one unwrapped block at the box's origin. A null font draws nothing.
  void DrawString(const CString& text, const Font* font, const Brush& brush, const RectF& box,
                  StringAlignment alignment);

 private:
  void Stroke(const Pen& pen);
  void Fill(const Brush& brush);

  cairo_t* cairo_;
};

}  // namespace pelmaris::graphics

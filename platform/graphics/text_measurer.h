#pragma once
// Measuring text for layouts. Layout code takes a TextMeasurer so that tests can run it with
// fixed metrics; pictures are laid out with the pango one, which measures what Graphics draws.
#include "platform/core/cstring.h"
#include "platform/graphics/font.h"
#include "platform/graphics/types.h"

namespace pelmaris::graphics {

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // The bounding box of the text laid out at (0, 0) in a box box_width wide (wrapping at word
  // breaks; 0 means no wrapping). A null font measures as an empty box.
  virtual RectF Measure(const CString& text, const Font* font, float box_width, float box_height) const = 0;
};

class PangoTextMeasurer final : public TextMeasurer {
 public:
  RectF Measure(const CString& text, const Font* font, float box_width, float box_height) const override;
};

// Every character is char_width pixels wide and every line line_height pixels high at
// 10 points, scaled linearly with the font size; lines break at "\n" and at blanks.
class FixedTextMeasurer final : public TextMeasurer {
 public:
  FixedTextMeasurer(float char_width, float line_height) : char_width_(char_width), line_height_(line_height) {}
  RectF Measure(const CString& text, const Font* font, float box_width, float box_height) const override;

 private:
  float char_width_;
  float line_height_;
};

// The measurer that matches Graphics::DrawString.
const TextMeasurer& DefaultTextMeasurer();

}  // namespace pelmaris::graphics

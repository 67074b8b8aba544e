#include "platform/graphics/text_measurer.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <vector>

#include "platform/graphics/text_layout.h"

namespace pelmaris::graphics {

RectF PangoTextMeasurer::Measure(const CString& text, const Font* font, float box_width, float /*box_height*/) const {
  if (font == nullptr || text.IsEmpty()) return {};
  PangoLayout* layout = CreateTextLayout(text, *font, box_width, 0);
  PangoRectangle logical{};
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  const float width = static_cast<float>(logical.x + logical.width) / PANGO_SCALE;
  return RectF{0, 0, std::max(0.0f, width), static_cast<float>(logical.height) / PANGO_SCALE};
}

namespace {

// Splits one line at blanks so that no piece is wider than max_chars (a longer word stands
// alone on its line).
int CountWrappedLines(const std::u16string& line, int max_chars, int& widest) {
  if (max_chars <= 0 || static_cast<int>(line.size()) <= max_chars) {
    widest = std::max(widest, static_cast<int>(line.size()));
    return 1;
  }
  int lines = 0;
  int current = 0;
  std::size_t pos = 0;
  while (pos <= line.size()) {
    std::size_t blank = line.find(u' ', pos);
    if (blank == std::u16string::npos) blank = line.size();
    const int word = static_cast<int>(blank - pos);
    if (current > 0 && current + 1 + word > max_chars) {
      widest = std::max(widest, current);
      ++lines;
      current = 0;
    }
    current = current == 0 ? word : current + 1 + word;
    pos = blank + 1;
  }
  widest = std::max(widest, current);
  return lines + 1;
}

}  // namespace

RectF FixedTextMeasurer::Measure(const CString& text, const Font* font, float box_width, float /*box_height*/) const {
  if (font == nullptr || text.IsEmpty()) return {};
  const float scale = font->Points() / 10.0f;
  const float char_width = char_width_ * scale;
  const int max_chars = box_width > 0 && char_width > 0 ? std::max(1, static_cast<int>(box_width / char_width)) : 0;
  int lines = 0;
  int widest = 0;
  std::size_t start = 0;
  const std::u16string& all = text.Str();
  while (true) {
    const std::size_t end = all.find(u'\n', start);
    lines += CountWrappedLines(all.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start),
                               max_chars, widest);
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return RectF{0, 0, widest * char_width, lines * line_height_ * scale};
}

const TextMeasurer& DefaultTextMeasurer() {
  static const PangoTextMeasurer measurer;
  return measurer;
}

}  // namespace pelmaris::graphics

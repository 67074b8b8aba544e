#pragma once
// A drawing font: family, em size in points (96 dots per inch) and GDI+ style bits. Families
// that are not installed fall back to a metric twin or to the generic sans-serif family.
#include <memory>
#include <string>

#include "platform/core/cstring.h"

typedef struct _PangoFontDescription PangoFontDescription;

namespace pelmaris::graphics {

enum FontStyle : int { FontStyleRegular = 0, FontStyleBold = 1, FontStyleItalic = 2, FontStyleBoldItalic = 3 };

class Font {
 public:
  Font(const CString& family, float em_points, int style);
  ~Font();
  Font(const Font& other);
  Font& operator=(const Font&) = delete;

  // The family actually used (after fallback), UTF-8.
  const std::string& Family() const { return family_; }
  float Points() const { return points_; }
  int Style() const { return style_; }
  float PixelSize() const { return points_ * 96.0f / 72.0f; }
  const PangoFontDescription* Description() const { return description_; }

 private:
  std::string family_;
  float points_;
  int style_;
  PangoFontDescription* description_ = nullptr;
};

// The installed family for a requested one: itself when installed, else its metric-compatible
// twin (Arial -> Liberation Sans ...), else "sans-serif".
std::string ResolveFontFamily(const CString& family);

}  // namespace pelmaris::graphics

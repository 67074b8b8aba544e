/*
 * Chooses a font family that is installed and builds the Pango description text is drawn with. The
 * Font constructor resolves the name first, so Family() and the description agree. The lookup
 * compares lower-case names against a list of families shared by all fonts.
 */
#include "platform/graphics/font.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

namespace pelmaris::graphics {

namespace {

std::string Lower(std::string text) {
  // The unsigned char parameter keeps bytes above 0x7F from reaching tolower as negative numbers,
  // which it does not allow.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return text;
}

// Lower-case names of the installed families, read once.
const std::set<std::string>& InstalledFamilies() {
  // Filled on first use, which the language makes thread-safe. A family installed later is not
  // seen until the program starts again.
  static const std::set<std::string> families = [] {
    std::set<std::string> names;
    PangoFontFamily** list = nullptr;
    int count = 0;
    pango_font_map_list_families(pango_cairo_font_map_get_default(), &list, &count);
    for (int family_idx = 0; family_idx < count; ++family_idx) {
      names.insert(Lower(pango_font_family_get_name(list[family_idx])));
    }
    // Only the array is ours to free; the families in it belong to the font map.
    g_free(list);
    return names;
  }();
  return families;
}

// Families the documents name that Linux carries under another name with the same metrics
// (Liberation) or a close look (DejaVu).
constexpr std::pair<const char*, const char*> kFamilyTwins[] = {
    {"arial", "Liberation Sans"},        {"helvetica", "Liberation Sans"},
    {"times new roman", "Liberation Serif"}, {"courier new", "Liberation Mono"},
    {"verdana", "DejaVu Sans"},          {"tahoma", "DejaVu Sans"},
    {"ms shell dlg", "DejaVu Sans"},     {"segoe ui", "DejaVu Sans"},
};

bool IsInstalled(const std::string& family) { return InstalledFamilies().count(Lower(family)) > 0; }

}  // namespace

std::string ResolveFontFamily(const CString& family) {
  const std::string requested = family.ToUtf8();
  if (!requested.empty() && IsInstalled(requested)) return requested;
  const std::string lower = Lower(requested);
  for (const auto& [name, twin] : kFamilyTwins) {
    // A twin counts only if it is installed itself: without Liberation Sans, a missing Arial ends
    // as "sans-serif".
    if (lower == name && IsInstalled(twin)) return twin;
  }
  return "sans-serif";
}

Font::Font(const CString& family, float em_points, int style)
    : family_(ResolveFontFamily(family)), points_(em_points), style_(style) {
  description_ = pango_font_description_new();
  pango_font_description_set_family(description_, family_.c_str());
  // Weight and slant are separate bits, so a style of 3 sets both.
  pango_font_description_set_weight(description_, (style & FontStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description_, (style & FontStyleItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // An absolute size is in device units, so Pango applies no resolution of its own: 12 points are
  // 16 pixels, or 16 * 1024 Pango units. A negative size becomes 0.
  pango_font_description_set_absolute_size(description_, std::max(0.0f, PixelSize()) * PANGO_SCALE);
}

// Copies the description as well, since each Font frees its own.
Font::Font(const Font& other)
    : family_(other.family_),
      points_(other.points_),
      style_(other.style_),
      description_(pango_font_description_copy(other.description_)) {}

Font::~Font() { pango_font_description_free(description_); }

}  // namespace pelmaris::graphics

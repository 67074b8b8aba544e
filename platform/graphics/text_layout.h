#pragma once
// The one pango layout that both measuring and drawing use, so that measured boxes hold what
// is drawn.
#include <string>

#include "platform/core/cstring.h"
#include "platform/graphics/font.h"

typedef struct _PangoLayout PangoLayout;

namespace pelmaris::graphics {

// A new layout of text (caller unrefs): font, wrapping at box_width when above 0
// (words first, characters for a word wider than the box), alignment 0 near, 1 centre, 2 far.
PangoLayout* CreateTextLayout(const CString& text, const Font& font, float box_width, int alignment);

}  // namespace pelmaris::graphics

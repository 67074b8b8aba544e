#include "browser/views/ui/RibbonIcons.h"

#include <memory>

#include <wx/dcmemory.h>
#include <wx/graphics.h>

namespace {

struct IconLook {
  wxColour colour;
  const char* glyph;
};

// Same order as the ribbon's buttons.
const IconLook kLooks[] = {
    {{70, 120, 200}, "O"},  {{70, 120, 200}, "R"},  {{90, 150, 90}, "<"},   {{90, 150, 90}, ">"},
    {{60, 90, 160}, "#"},   {{200, 120, 40}, "|"},  {{153, 51, 102}, "%"},  {{120, 90, 170}, "Y"},
    {{40, 140, 160}, "A"},  {{40, 140, 160}, "D"},  {{140, 140, 140}, "0"}, {{0, 0, 0}, ""},
    {{190, 80, 60}, "1."},  {{230, 170, 0}, "*"},   {{30, 130, 70}, "X"},   {{70, 70, 140}, "="},
};

wxBitmap DrawIcon(const IconLook& look, int size) {
  wxBitmap bitmap(size, size, 32);
  bitmap.UseAlpha();
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxTRANSPARENT_BRUSH);
  dc.Clear();
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  if (!gc) return bitmap;
  const double inset = size / 16.0;
  gc->SetBrush(wxBrush(look.colour));
  gc->SetPen(wxPen(look.colour.ChangeLightness(70)));
  gc->DrawRoundedRectangle(inset, inset, size - 2 * inset - 1, size - 2 * inset - 1, size / 5.0);
  wxFont font(wxFontInfo(wxSize(0, size * 11 / 20)).Bold().Family(wxFONTFAMILY_SWISS));
  gc->SetFont(font, *wxWHITE);
  double width = 0;
  double height = 0;
  gc->GetTextExtent(look.glyph, &width, &height);
  gc->DrawText(look.glyph, (size - width) / 2, (size - height) / 2);
  return bitmap;
}

}  // namespace

pelmaris::ui::RibbonImage RibbonIcon(int index) {
  const IconLook look = kLooks[index];
  return pelmaris::ui::RibbonImage{wxART_EXECUTABLE_FILE, [look](int size) { return DrawIcon(look, size); }};
}

/*
 * Paints three small tree images and gathers them in a new image list. Each painter runs through
 * Draw, which supplies a white canvas and then turns white transparent. The order of the Add calls
 * fixes the indices that trees refer to.
 */
#include "dashboard/shell/ui/Bitmap430.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <functional>

namespace {

constexpr int kSide = 16;

// Pure white in a painter's shape would become a hole, so the painters here use tinted fills.
wxBitmap Draw(const std::function<void(wxDC&)>& paint) {
  wxBitmap bitmap(kSide, kSide, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  paint(dc);
  // The bitmap must leave the memory DC before a mask is made from its pixels.
  dc.SelectObject(wxNullBitmap);
  bitmap.SetMask(new wxMask(bitmap, *wxWHITE));  // white is the transparent colour
  return bitmap;
}

void Folder(wxDC& dc, bool open) {
  dc.SetPen(wxPen(wxColour(150, 110, 20)));
  dc.SetBrush(wxBrush(wxColour(230, 180, 60)));
  dc.DrawRectangle(1, 3, 6, 3);  // the tab
  dc.DrawRectangle(1, 4, 14, 10);
  if (!open) return;
  dc.SetBrush(wxBrush(wxColour(250, 215, 110)));
  const wxPoint front[] = {{1, 13}, {4, 7}, {15, 7}, {13, 13}};
  dc.DrawPolygon(4, front);
}

void Entry(wxDC& dc) {
  dc.SetPen(wxPen(wxColour(40, 80, 150)));
  dc.SetBrush(wxBrush(wxColour(200, 220, 250)));
  dc.DrawRectangle(3, 1, 10, 14);
  // Draws at y 4, 7 and 10; the next step, 13, ends the loop inside the box.
  for (int line_y = 4; line_y <= 12; line_y += 3) dc.DrawLine(5, line_y, 11, line_y);
}

}  // namespace

// The list is allocated here and no pointer to it is kept, so ownership passes to the caller.
wxImageList* CreateBitmap430ImageList() {
  auto* images = new wxImageList(kSide, kSide, true, 3);
  images->Add(Draw([](wxDC& dc) { Folder(dc, false); }));
  images->Add(Draw([](wxDC& dc) { Folder(dc, true); }));
  images->Add(Draw(Entry));
  return images;
}

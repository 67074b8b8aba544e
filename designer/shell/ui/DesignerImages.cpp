/*
 * Draws the designer's small pictures with device context calls. Paint hands a white bitmap to a
 * shape function and then makes what is still white transparent. MakeTreeImages runs
 * PaintTreeImage for each strip index in order, so a picture's place in the list equals its
 * constant in the header. TableIcon and FunnelBitmap make single bitmaps through the same Paint.
 */
#include "designer/shell/ui/DesignerImages.h"

#include <functional>

#include <wx/dcmemory.h>

#include "designer/model/Table.h"

namespace designer_images {

namespace {

// The shapes use fixed pixel coordinates made for this size, so a larger value adds empty space
// and does not scale them.
constexpr int kSize = 16;

// The pen draws outlines and lines, the brush fills. Shapes that later set only a new brush keep
// this outline colour.
void Ink(wxDC& dc, const wxColour& pen, const wxColour& brush) {
  dc.SetPen(wxPen(pen));
  dc.SetBrush(wxBrush(brush));
}

wxBitmap Paint(int width, int height, const std::function<void(wxDC&)>& paint) {
  wxBitmap bitmap(width, height, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  paint(dc);
  // The bitmap has to leave the DC before its mask is set and it is returned; wx does not allow
  // changing it while it is selected.
  dc.SelectObject(wxNullBitmap);
  // Only exact white becomes transparent, inside a shape too: areas filled with wxWHITE let the
  // background through, while the clock's (255, 250, 220) face stays opaque. The bitmap takes
  // ownership of the mask.
  bitmap.SetMask(new wxMask(bitmap, *wxWHITE));
  return bitmap;
}

void Cube(wxDC& dc) {
  Ink(dc, {40, 60, 130}, {120, 150, 230});
  const wxPoint front[] = {{2, 6}, {10, 6}, {10, 14}, {2, 14}};
  const wxPoint top[] = {{2, 6}, {6, 2}, {14, 2}, {10, 6}};
  const wxPoint side[] = {{10, 6}, {14, 2}, {14, 10}, {10, 14}};
  dc.DrawPolygon(4, front);
  dc.SetBrush(wxBrush(wxColour(170, 195, 245)));
  dc.DrawPolygon(4, top);
  dc.SetBrush(wxBrush(wxColour(80, 110, 200)));
  dc.DrawPolygon(4, side);
}

void Folder(wxDC& dc, bool open) {
  Ink(dc, {150, 110, 20}, {240, 200, 80});
  dc.DrawRectangle(1, 3, 6, 3);
  dc.DrawRectangle(1, 5, 14, 9);
  // The open folder is the closed one with a lighter flap painted over it.
  if (!open) return;
  dc.SetBrush(wxBrush(wxColour(250, 225, 130)));
  const wxPoint flap[] = {{3, 8}, {15, 8}, {13, 14}, {1, 14}};
  dc.DrawPolygon(4, flap);
}

void DimensionSymbol(wxDC& dc) {
  dc.SetPen(wxPen(wxColour(20, 110, 40), 2));
  dc.DrawLine(3, 13, 3, 3);
  dc.DrawLine(3, 13, 13, 13);
  dc.DrawLine(3, 13, 10, 6);
}

void PropertySymbol(wxDC& dc) {
  Ink(dc, {90, 90, 90}, {200, 200, 255});
  dc.DrawRectangle(3, 3, 10, 10);
  dc.DrawLine(5, 6, 11, 6);
  dc.DrawLine(5, 9, 11, 9);
}

void Ruler(wxDC& dc) {
  Ink(dc, {120, 80, 0}, {250, 210, 120});
  dc.DrawRectangle(1, 5, 14, 6);
  // Ticks stand at x = 3, 5 ... 13. Those at 3, 7 and 11 leave remainder 3 and are long, the
  // others short.
  for (int x = 3; x < 15; x += 2) dc.DrawLine(x, 5, x, x % 4 == 3 ? 9 : 7);
}

void Calculator(wxDC& dc) {
  Ink(dc, {60, 60, 60}, {210, 210, 210});
  dc.DrawRectangle(3, 1, 10, 14);
  dc.SetBrush(wxBrush(wxColour(150, 220, 150)));
  dc.DrawRectangle(5, 3, 6, 3);
  dc.SetBrush(*wxBLACK_BRUSH);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) dc.DrawRectangle(5 + col * 2, 8 + row * 2, 1, 1);
  }
}

// One to sixteen dots in four rows: the level's depth.
void LevelDots(wxDC& dc, int count) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(wxColour(30, 90, 170)));
  // Dots are 3 pixels wide at a step of 4. Dot 5 is in column 1, row 1, so at (5, 5); the
  // sixteenth starts at (13, 13) and just fits the 16 pixels.
  for (int dot = 0; dot < count; ++dot) dc.DrawRectangle(1 + (dot % 4) * 4, 1 + (dot / 4) * 4, 3, 3);
}

void Clock(wxDC& dc) {
  Ink(dc, {40, 40, 40}, {255, 250, 220});
  dc.DrawCircle(8, 8, 6);
  dc.DrawLine(8, 8, 8, 4);
  dc.DrawLine(8, 8, 11, 9);
}

void Hierarchy(wxDC& dc) {
  Ink(dc, {100, 40, 120}, {220, 170, 240});
  // The lines come first so that the boxes cover their ends.
  dc.DrawLine(7, 5, 3, 11);
  dc.DrawLine(8, 5, 12, 11);
  dc.DrawRectangle(5, 1, 5, 5);
  dc.DrawRectangle(1, 10, 5, 5);
  dc.DrawRectangle(10, 10, 5, 5);
}

void PaintTreeImage(wxDC& dc, int index) {
  // Levels are a range, so they are handled before the switch: index 12 gives one dot, index 27
  // sixteen.
  if (index >= kFirstLevel && index <= kLastLevel) return LevelDots(dc, index - kFirstLevel + 1);
  switch (index) {
    case kCube: return Cube(dc);
    case kFolderClosed: return Folder(dc, false);
    case kFolderOpen: return Folder(dc, true);
    case kDimension: return DimensionSymbol(dc);
    case kProperty: return PropertySymbol(dc);
    case kMeasure: return Ruler(dc);
    case kCalculatedMember: return Calculator(dc);
    case kTimeDimension: return Clock(dc);
    case kParentChildDimension: return Hierarchy(dc);
    default: return;  // unused places of the strip stay blank
  }
}

void Grid(wxDC& dc, const wxColour& head) {
  Ink(dc, {70, 70, 70}, *wxWHITE);
  dc.DrawRectangle(0, 1, 12, 10);
  dc.SetBrush(wxBrush(head));
  dc.DrawRectangle(0, 1, 12, 3);
  dc.DrawLine(4, 4, 4, 11);
  dc.DrawLine(0, 7, 12, 7);
}

void Cylinder(wxDC& dc) {
  Ink(dc, {50, 50, 120}, {150, 160, 230});
  dc.DrawRectangle(1, 2, 10, 8);
  dc.DrawEllipse(1, 0, 10, 4);
  dc.DrawEllipse(1, 8, 10, 4);
}

void Pages(wxDC& dc, bool several) {
  Ink(dc, {80, 80, 80}, *wxWHITE);
  // The rear page is drawn first, so the front one overlaps it.
  if (several) dc.DrawRectangle(4, 0, 8, 10);
  dc.DrawRectangle(1, 2, 8, 10);
  dc.DrawLine(3, 5, 7, 5);
  dc.DrawLine(3, 7, 7, 7);
  dc.DrawLine(3, 9, 7, 9);
}

}  // namespace

wxImageList* MakeTreeImages() {
  auto* images = new wxImageList(kSize, kSize, true, kImageCount);
  for (int index = 0; index < kImageCount; ++index) {
    // Add appends, so the unused indexes need a blank picture too; skipping index 5 would move
    // kMeasure from 6 to 5.
    images->Add(Paint(kSize, kSize, [index](wxDC& dc) { PaintTreeImage(dc, index); }));
  }
  return images;
}

wxBitmap TableIcon(int source_kind, bool several_files) {
  switch (source_kind) {
    case kSourceAccess: return Paint(12, 12, [](wxDC& dc) { Grid(dc, wxColour(170, 40, 60)); });
    case kSourceExcel: return Paint(12, 12, [](wxDC& dc) { Grid(dc, wxColour(30, 130, 60)); });
    case kSourceDatabase: return Paint(12, 12, Cylinder);
    case kSourceTextFiles: return Paint(12, 12, [several_files](wxDC& dc) { Pages(dc, several_files); });
    default: return wxNullBitmap;
  }
}

wxBitmap FunnelBitmap() {
  return Paint(14, 13, [](wxDC& dc) {
    Ink(dc, {40, 40, 40}, {60, 120, 220});
    const wxPoint funnel[] = {{0, 0}, {13, 0}, {8, 6}, {8, 12}, {5, 10}, {5, 6}};
    dc.DrawPolygon(6, funnel);
  });
}

}  // namespace designer_images

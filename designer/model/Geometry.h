#pragma once
// Points and rectangles of the query diagram, in view pixels (MFC's shapes: right and
// bottom are exclusive, so a rectangle's width is right - left).

class CArchive;

struct CPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const CPoint&, const CPoint&) = default;
};

struct CRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsRectEmpty() const { return right <= left || bottom <= top; }
  void SetRectEmpty() { *this = CRect{}; }
  void OffsetRect(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  // True when the two rectangles share an area (empty rectangles share none).
  bool Intersects(const CRect& other) const {
    if (IsRectEmpty() || other.IsRectEmpty()) return false;
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
  friend bool operator==(const CRect&, const CRect&) = default;
};

// A rectangle in a project file: top, left, bottom, right.
void WriteRect(CArchive& ar, const CRect& rect);
void ReadRect(CArchive& ar, CRect& rect);

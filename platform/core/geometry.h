#pragma once
// Pixel points, sizes and rectangles with the Windows rules that layouts and hit tests rely
// on: right and bottom are exclusive, a rectangle is empty when right <= left or
// bottom <= top, and an empty rectangle contains and meets nothing.
#include <algorithm>

struct CPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const CPoint&, const CPoint&) = default;
};

struct CSize {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const CSize&, const CSize&) = default;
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
  bool PtInRect(CPoint point) const {
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
  }
  void OffsetRect(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  void InflateRect(int by) {
    left -= by;
    top -= by;
    right += by;
    bottom += by;
  }
  bool Intersects(const CRect& other) const {
    return std::max(left, other.left) < std::min(right, other.right) &&
           std::max(top, other.top) < std::min(bottom, other.bottom);
  }
  bool Contains(const CRect& inner) const {
    return inner.left >= left && inner.right <= right && inner.top >= top && inner.bottom <= bottom;
  }
  // The union of both; an empty rectangle adds nothing.
  CRect United(const CRect& other) const {
    if (other.IsRectEmpty()) return *this;
    if (IsRectEmpty()) return other;
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
  }
  friend bool operator==(const CRect&, const CRect&) = default;
};

#pragma once
// Integer rectangles of the chart layouts, with the Windows rectangle rules the layouts rely
// on: empty when right <= left or bottom <= top; a union ignores empty rectangles.
#include <algorithm>

struct RECT {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  friend bool operator==(const RECT&, const RECT&) = default;
};

struct POINT {
  int x = 0;
  int y = 0;
};

inline bool IsRectEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

inline void OffsetRect(RECT& rect, int dx, int dy) {
  rect.left += dx;
  rect.right += dx;
  rect.top += dy;
  rect.bottom += dy;
}

inline void NormalizeRect(RECT& rect) {
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
}

// True when the two overlap with a non-empty area.
inline bool RectsIntersect(const RECT& a, const RECT& b) {
  const RECT both{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
  return !IsRectEmpty(both);
}

// The Windows UnionRect: an empty rectangle adds nothing.
inline RECT UnionRect(const RECT& a, const RECT& b) {
  if (IsRectEmpty(a)) return IsRectEmpty(b) ? RECT{} : b;
  if (IsRectEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The bounding box of both, counting each by its corners even when it is empty.
inline RECT JoinCorners(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

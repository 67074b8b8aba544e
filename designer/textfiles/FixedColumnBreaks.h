#pragma once
// The column breaks of a fixed-width file: character positions, ascending. A break p lies
// between character p - 1 and character p.
#include <vector>

class CFixedColumnBreaks {
 public:
  // Room for this many breaks; a click that would add one more is ignored.
  static constexpr int kMaxBreaks = 4096;

  // The character boundary nearest to a click at client x, the list scrolled by scroll_x
  // pixels; 0 (no break) while no character width is known.
  static int PositionFromClick(int x, int scroll_x, int char_width);
  // Removes p when it is a break, else adds it; p <= 0 sets nothing.
  void Toggle(int p);
  void Set(std::vector<int> breaks);

  int GetCount() const { return static_cast<int>(m_breaks.size()); }
  int operator[](int index) const { return m_breaks[index]; }
  const std::vector<int>& Positions() const { return m_breaks; }

 private:
  std::vector<int> m_breaks;
};

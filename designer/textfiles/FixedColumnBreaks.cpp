/*
 * Keeps the breaks sorted, unique and positive through Toggle and Set alike, as cutting lines into
 * fields depends on that order.
 */
#include "designer/textfiles/FixedColumnBreaks.h"

#include <algorithm>

int CFixedColumnBreaks::PositionFromClick(int x, int scroll_x, int char_width) {
  if (char_width <= 0) return 0;
  // Half a width is added to round to the nearest boundary: with width 8 and no scrolling, x = 11
  // gives 15 / 8 = 1 and x = 12 gives 16 / 8 = 2.
  return (x + scroll_x + char_width / 2) / char_width;
}

void CFixedColumnBreaks::Toggle(int p) {
  if (p <= 0) return;
  const auto found = std::find(m_breaks.begin(), m_breaks.end(), p);
  if (found != m_breaks.end()) {
    m_breaks.erase(found);
    return;
  }
  if (GetCount() >= kMaxBreaks) return;
  m_breaks.push_back(p);
  std::sort(m_breaks.begin(), m_breaks.end());
}

void CFixedColumnBreaks::Set(std::vector<int> breaks) {
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  std::erase_if(breaks, [](int p) { return p <= 0; });
  if (static_cast<int>(breaks.size()) > kMaxBreaks) breaks.resize(kMaxBreaks);
  m_breaks = std::move(breaks);
}

/*
 * Guesses the delimiter of a text file by counting every candidate in the sampled lines and
 * picking one that occurs equally often in each. All lines must have gone through AddLine before
 * ChooseDelimiter, which runs Compute itself and reorders the caller's vector.
 */
#include "designer/textfiles/DelimiterStats.h"

#include <algorithm>
#include <cmath>

void CDelimiterStats::AddLine(const CString& line) {
  if (m_nLines >= kMaxLines) return;
  int32_t count = 0;
  for (char16_t ch : line.Str()) {
    if (ch == static_cast<unsigned char>(m_ch)) ++count;
  }
  m_counts[m_nLines++] = count;
  m_nTotal += count;
}

void CDelimiterStats::Compute() {
  if (m_nLines == 0) return;
  // The division is done in integers before the cast: counts 2 and 3 give a mean of 2 and a sum of
  // squares of 1, so uneven counts never reach the zero deviation that ChooseDelimiter asks for.
  m_dMean = static_cast<double>(m_nTotal / m_nLines);
  m_dSumSquares = 0;
  for (int line_idx = 0; line_idx < m_nLines; ++line_idx) {
    const double deviation = m_counts[line_idx] - m_dMean;
    m_dSumSquares += deviation * deviation;
  }
  m_dStdDev = std::sqrt(m_dSumSquares / m_nLines);
}

std::vector<CDelimiterStats> MakeDelimiterCandidates() {
  std::vector<CDelimiterStats> candidates;
  for (char ch : {'\t', ' ', ';', ':', '|', '!', '#', ','}) candidates.emplace_back(ch);
  return candidates;
}

char16_t ChooseDelimiter(std::vector<CDelimiterStats>& candidates, char16_t fallback) {
  for (auto& candidate : candidates) candidate.Compute();
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const CDelimiterStats& a, const CDelimiterStats& b) { return a.m_dMean > b.m_dMean; });
  for (const auto& candidate : candidates) {
    if (candidate.m_dMean >= 2.0 && candidate.m_dStdDev == 0.0) return static_cast<unsigned char>(candidate.m_ch);
  }
  return fallback;
}

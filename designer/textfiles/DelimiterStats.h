#pragma once
// Counts of one candidate delimiter over the sampled lines of a text file.
#include <cstdint>
#include <vector>

#include "platform/core/cstring.h"

class CDelimiterStats {
 public:
  // The sample is at most 10 lines of each of at most 10 files.
  static constexpr int kMaxLines = 100;

  CDelimiterStats() = default;
  explicit CDelimiterStats(char ch) : m_ch(ch) {}

  // Lines beyond kMaxLines are not counted.
  void AddLine(const CString& line);
  // Mean (truncated quotient), squared deviations from it and their root mean; nothing
  // without a counted line.
  void Compute();

  double m_dMean = 0;
  double m_dStdDev = 0;
  int32_t m_nTotal = 0;
  double m_dSumSquares = 0;
  int32_t m_counts[kMaxLines] = {};
  char m_ch = 0;
  int32_t m_nLines = 0;
};

// The eight candidates in the order that also settles ties: tab, space, semicolon, colon,
// vertical bar, exclamation mark, number sign, comma.
std::vector<CDelimiterStats> MakeDelimiterCandidates();

// The character that every counted line holds the same number of times, at least twice, with
// the highest such count; ties go to the candidate order. fallback when none qualifies.
char16_t ChooseDelimiter(std::vector<CDelimiterStats>& candidates, char16_t fallback);

#pragma once
// An exact sum of Doubles: every finite Double is a whole multiple of 2^-1074, so the sum is
// held as one signed whole number of that unit, in 32-bit digits kept in 64-bit chunks (a small
// superaccumulator). A value goes into the two chunks its bits fall in, with no rounding; the
// chunks take a thousand adds before their carries must move up. Only the chunks between the
// lowest and highest touched are held, a few for sums of similar sizes.
//
// Value() is the Double nearest the exact sum, ties to even, as python's math.fsum gives it:
// +0 for a sum of zeros, NaN when a NaN or both infinities were added, an infinity when one
// sign of infinity was added or the exact sum lies beyond the largest Double.
#include <cstdint>
#include <vector>

namespace pelmaris::olap {

class ExactSum {
 public:
  void Add(double value);
  double Value() const;

 private:
  // Each add puts less than 2^53 into a chunk: 2^10 of them leave room in 63 bits.
  static constexpr int kAddsBetweenCarries = 1 << 10;

  void Reach(int low, int high);
  void Carry();

  std::vector<std::int64_t> chunks_;  // chunks_[i] counts units of 2^(32 * (first_ + i) - 1074)
  int first_ = 0;
  int adds_ = 0;  // since the last Carry
  bool nan_ = false;
  bool plus_infinity_ = false;
  bool minus_infinity_ = false;
};

}  // namespace pelmaris::olap

#pragma once
// The oracle of the engine's sums: python's math.fsum of lists of Doubles, run in
// /usr/bin/python3; and generated lists that are hard to sum exactly.
//
// Where fsum answers, its answer stands. Where it refuses, the exact sum rounded once stands:
// NaN for a NaN or both infinities, the infinity added, or the exact sum (python's Fraction)
// rounded, infinite beyond the largest Double; fsum refuses [1e308, 1e308, -1e308] although
// its exact sum is 1e308.
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/process.h"
#include "platform/olap/cube_file.h"
#include "platform/olap/exact_sum.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap::testing {

inline constexpr char kFsumScript[] =
    "import math, sys\n"
    "from fractions import Fraction\n"
    "def exact(values):\n"
    "    try:\n"
    "        return math.fsum(values)\n"
    "    except ValueError:\n"
    "        return math.nan\n"
    "    except OverflowError:\n"
    "        pass\n"
    "    special = [v for v in values if not math.isfinite(v)]\n"
    "    if any(math.isnan(v) for v in special) or len(set(special)) > 1:\n"
    "        return math.nan\n"
    "    if special:\n"
    "        return special[0]\n"
    "    total = sum(map(Fraction, values))\n"
    "    try:\n"
    "        return float(total)\n"
    "    except OverflowError:\n"
    "        return math.inf if total > 0 else -math.inf\n"
    "for line in open(sys.argv[1]):\n"
    "    print(exact([float.fromhex(x) for x in line.split()]).hex())\n";

inline std::string HexOf(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

// The oracle's sum of each list, in order; nothing when python could not be run.
inline std::optional<std::vector<double>> PythonSums(const std::filesystem::path& folder,
                                                     const std::vector<std::vector<double>>& lists) {
  {
    std::ofstream out(folder / "lists.txt");
    for (const auto& list : lists) {
      for (double value : list) out << HexOf(value) << ' ';
      out << '\n';
    }
  }
  std::ofstream(folder / "fsum.py") << kFsumScript;
  core::ProcessOptions options;
  options.argv = {u"/usr/bin/python3", CString((folder / "fsum.py").string()), CString((folder / "lists.txt").string())};
  options.stdout_file = CString((folder / "sums.txt").string());
  core::Process python;
  if (!python.Start(options)) return std::nullopt;
  if (!python.Wait(std::chrono::seconds(120))) {
    python.Terminate();
    return std::nullopt;
  }
  if (python.GetExitCode() != 0) return std::nullopt;
  std::vector<double> sums;
  std::ifstream in(folder / "sums.txt");
  for (std::string text; in >> text;) sums.push_back(std::strtod(text.c_str(), nullptr));
  if (sums.size() != lists.size()) return std::nullopt;
  return sums;
}

// Equal as Doubles go: the same bits, any NaN equal to any NaN.
inline bool SameDouble(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Families of generated lists, each summed by the engine in its own way.
enum class ListFamily {
  kMoney,        // amounts in cents of up to 10^7, some long lists
  kWhole,        // whole numbers up to 2^40
  kProducts,     // units times a price, whose sums are often ties
  kTies,         // amounts and half an ulp of their sum, alone or nudged by a little or a tiny bit
  kAdversarial,  // ties at half an ulp, 1e-300 beside 1e100, subnormals, -0, large sums that cancel
  kEverything,   // the adversarial lists with any finite Double, 1e308 pairs, infinities and NaN
};

class ListMaker {
 public:
  explicit ListMaker(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {  // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // `longest`: the length of the few long lists of amounts.
  std::vector<std::vector<double>> Lists(ListFamily family, std::size_t count, std::size_t longest = 1000) {
    std::vector<std::vector<double>> lists;
    for (std::size_t at = 0; at < count; ++at) lists.push_back(List(family, longest));
    return lists;
  }

  std::vector<double> List(ListFamily family, std::size_t longest = 1000) {
    if (family == ListFamily::kEverything && Next() % 4 == 0) return Extreme();
    const std::size_t size = 1 + Next() % (family == ListFamily::kMoney && Next() % 8 == 0 ? longest : 40);
    const bool wide = family == ListFamily::kEverything;
    std::vector<double> list;
    for (std::size_t at = 0; at < size; ++at) {
      if (family == ListFamily::kMoney || family == ListFamily::kTies) list.push_back(Money());
      else if (family == ListFamily::kWhole) list.push_back(Whole());
      else if (family == ListFamily::kProducts) list.push_back(Product());
      else list.push_back(Hard(list, wide));
    }
    if (family == ListFamily::kTies) AddTie(list);
    if ((family == ListFamily::kAdversarial || wide) && Next() % 3 == 0) {
      // The same large amounts in and out again, shuffled in.
      const int exponent = 200 + static_cast<int>(Next() % (wide ? 800 : 100));
      const double large = std::ldexp(1.0 + static_cast<double>(Next() % 1000) / 1000, exponent);
      list.push_back(large);
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(Next() % list.size()), -large);
    }
    return list;
  }

 private:
  double Signed(double value) { return Next() % 2 ? -value : value; }

  double Money() { return Signed(static_cast<double>(Next() % 1'000'000'000) / 100); }
  double Whole() { return Signed(static_cast<double>(Next() % (std::uint64_t{1} << (Next() % 41)))); }
  double Product() { return static_cast<double>(1 + Next() % 5) * (1 + static_cast<double>(Next() % 1000) / 100); }

  // Half an ulp of the list's sum, which makes the sum a tie, shuffled in; and often a nudge off
  // it, from a whole ulp down to one far below what a plain sum of the rest keeps.
  void AddTie(std::vector<double>& list) {
    ExactSum sum;
    for (double value : list) sum.Add(value);
    const double size = std::fabs(sum.Value());
    const double half = (std::nextafter(size, kInfinity) - size) / 2;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(Next() % list.size()), Signed(half));
    if (Next() % 3 != 0) list.push_back(Signed(std::ldexp(half, -static_cast<int>(Next() % 80))));
  }

  double Hard(const std::vector<double>& before, bool wide) {
    switch (Next() % 9) {
      case 0: {  // half an ulp of an earlier value: a tie, or one just off it
        if (before.empty()) return 1e16;
        const double base = before[Next() % before.size()];
        const double half = (std::nextafter(std::fabs(base), kInfinity) - std::fabs(base)) / 2;
        return Next() % 2 ? half : -half;
      }
      case 1: return Signed(std::ldexp(1.0, -1000 - static_cast<int>(Next() % 74)));  // subnormal and tiny
      case 2: return Signed(std::pow(10.0, static_cast<double>(Next() % (wide ? 601 : 401)) - 300));  // 1e-300 to 1e300
      case 3: return -0.0;
      case 4: return Signed(std::bit_cast<double>(Next() % (wide ? 0x7FE0000000000000ull : 0x5000000000000000ull)));
      case 5: return Signed(static_cast<double>(Next() % 100'000) / 100);
      case 6: return std::ldexp(static_cast<double>(Next() % 3) + 1, static_cast<int>(Next() % 120) - 60);
      case 7: return std::bit_cast<double>(Next() % 0x0010000000000000ull);  // subnormal bits
      default: return Signed(1e16 + static_cast<double>(Next() % 5));
    }
  }

  // Lists of amounts near the largest Double, and of non-finite values.
  std::vector<double> Extreme() {
    const double largest = std::numeric_limits<double>::max();
    const double values[] = {1e308, -1e308, largest, -largest, kInfinity, -kInfinity, std::nan(""), 1.0, 1e-300, -0.0};
    std::vector<double> list;
    const std::size_t size = 1 + Next() % 8;
    const bool finite = Next() % 2 == 0;
    for (std::size_t at = 0; at < size; ++at) list.push_back(values[Next() % (finite ? 4 : std::size(values))]);
    return list;
  }

  static constexpr double kInfinity = std::numeric_limits<double>::infinity();
  std::uint64_t state_;
};

// A cube whose member Lk of [List] holds the facts of list k, in a random order of facts;
// measures: the sum, the count and the largest of the same values.
inline CubeContent ListsCube(const std::vector<std::vector<double>>& lists, ListMaker& maker) {
  CubeContent content;
  content.name = u"Sums";
  CubeContent::DimensionContent dim;
  dim.name = u"List";
  dim.has_all_level = true;
  dim.levels = {{u"(All)", LevelType::kAll, false, {}}, {u"List", LevelType::kRegular, false, {}}};
  dim.members.push_back({u"All List", u"", kNoMember, 0, 0, static_cast<std::uint32_t>(lists.size() + 1), {}});
  for (std::size_t at = 0; at < lists.size(); ++at) {
    const std::u16string name = u"L" + FromUtf8(std::to_string(at));
    dim.members.push_back({name, name, 0, 1, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + 2), {}});
  }
  content.dimensions.push_back(std::move(dim));
  content.measures = {{u"V", AggregateFunction::kSum, MeasureType::kR8, u"", false},
                      {u"N", AggregateFunction::kCount, MeasureType::kI4, u"", false},
                      {u"Top", AggregateFunction::kMax, MeasureType::kR8, u"", false}};
  std::vector<std::pair<MemberId, double>> facts;
  for (std::size_t at = 0; at < lists.size(); ++at) {
    for (double value : lists[at]) facts.emplace_back(static_cast<MemberId>(at + 1), value);
  }
  for (std::size_t at = facts.size(); at > 1; --at) std::swap(facts[at - 1], facts[maker.Next() % at]);
  content.member_columns.emplace_back();
  content.measure_columns.resize(3);
  for (const auto& [member, value] : facts) {
    content.member_columns[0].push_back(member);
    content.measure_columns[0].push_back(value);
    content.measure_columns[1].push_back(1);
    content.measure_columns[2].push_back(value);
  }
  return content;
}

}  // namespace pelmaris::olap::testing

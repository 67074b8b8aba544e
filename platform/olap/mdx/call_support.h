#pragma once
// Argument checks and small set helpers shared by the files that evaluate MDX functions.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <string_view>

#include "platform/olap/mdx/evaluator.h"
#include "platform/olap/mdx/parser.h"
#include "platform/olap/mdx/syntax.h"
#include "platform/olap/mdx/values.h"

namespace pelmaris::olap::mdx {

[[noreturn]] inline void Fail(const std::string& text, SourcePos pos) { throw MdxError(text + Where(pos) + "."); }

inline void CheckArgs(const Expr& call, std::size_t min, std::size_t max) {
  const std::size_t count = call.args.size();
  if (count < min || count > max) {
    Fail("Wrong number of arguments for " + call.text, call.pos);
  }
}

inline void CheckSize(std::size_t size, SourcePos pos) {
  if (size > kMaxSetTuples) {
    Fail("The set is too large: " + std::to_string(size) + " tuples (the limit is " + std::to_string(kMaxSetTuples) + ")",
         pos);
  }
}

inline Set Distinct(const Set& set) {
  std::set<Tuple, TupleLess> seen;
  Set out;
  for (const Tuple& tuple : set) {
    if (seen.insert(tuple).second) out.push_back(tuple);
  }
  return out;
}

// Ordering of values for Order and Top/Bottom: errors lowest, then numbers (empty as 0),
// then texts.
inline int CompareForSort(const Scalar& a, const Scalar& b) {
  auto rank = [](const Scalar& s) { return s.IsError() ? 0 : s.kind == Scalar::Kind::kString ? 2 : 1; };
  if (rank(a) != rank(b)) return rank(a) < rank(b) ? -1 : 1;
  if (rank(a) == 2) return a.text < b.text ? -1 : a.text > b.text ? 1 : 0;
  const double x = a.IsNumeric() ? a.number : 0, y = b.IsNumeric() ? b.number : 0;
  return x < y ? -1 : x > y ? 1 : 0;
}

// A count or offset argument as an integer; NaN and huge values are clamped so that no
// conversion overflows (no level or set comes near a billion members).
inline int ClampInt(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp(value, -1e9, 1e9));
}

// How many of size items a count argument asks for.
inline std::size_t CountOf(double wanted, std::size_t size) {
  if (std::isnan(wanted) || wanted <= 0) return 0;
  return wanted >= static_cast<double>(size) ? size : static_cast<std::size_t>(wanted);
}

// Whether the call has argument index, not left out between commas.
inline bool Given(const Expr& call, std::size_t index) {
  return index < call.args.size() && call.args[index]->kind != ExprKind::kOmitted;
}

inline bool IsFlag(const Expr& expr) {
  return expr.kind == ExprKind::kName && expr.segments.size() == 1 && !expr.segments[0].bracketed;
}

// The flags of Descendants, in lower case.
inline constexpr std::string_view kDescendantsFlags[] = {"self", "after", "before", "before_and_after", "self_and_after",
                                                         "self_and_before", "self_before_after", "leaves"};

// A word that some function reads as a flag (ALL, DESC, RECURSIVE, ...) rather than as a name.
inline bool IsFlagWord(const Expr& expr) {
  static constexpr std::string_view kOtherFlags[] = {"all", "asc", "desc", "basc", "bdesc",
                                                     "pre", "post", "excludeempty", "recursive"};
  if (!IsFlag(expr)) return false;
  const std::string word = LowerAscii(expr.segments[0].text);
  auto among = [&](const auto& words) { return std::find(std::begin(words), std::end(words), word) != std::end(words); };
  return among(kDescendantsFlags) || among(kOtherFlags);
}

}  // namespace pelmaris::olap::mdx

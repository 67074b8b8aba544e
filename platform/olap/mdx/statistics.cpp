// Ranks and statistics over sets. Empty cells and texts take no part; a set without numbers
// gives an empty result.
#include <cmath>
#include <optional>

#include "platform/olap/mdx/call_support.h"
#include "platform/olap/mdx/evaluator.h"

namespace pelmaris::olap::mdx {

namespace {

// Points of a regression or correlation, summed around their means (two passes keep exact
// data exact: a slope of 10 comes out as 10).
struct Sums {
  double n = 0, mean_x = 0, mean_y = 0, xx = 0, yy = 0, xy = 0;
  explicit Sums(const std::vector<std::pair<double, double>>& points) {
    n = static_cast<double>(points.size());
    if (points.empty()) return;
    for (const auto& [x, y] : points) {
      mean_x += x;
      mean_y += y;
    }
    mean_x /= n;
    mean_y /= n;
    for (const auto& [x, y] : points) {
      xx += (x - mean_x) * (x - mean_x);
      yy += (y - mean_y) * (y - mean_y);
      xy += (x - mean_x) * (y - mean_y);
    }
  }
  double CovarianceP() const { return xy / n; }
  double Correlation() const { return xy / std::sqrt(xx * yy); }
  double Slope() const { return xy / xx; }
  double Intercept() const { return mean_y - Slope() * mean_x; }
};

// An error value wins; otherwise the numbers among the values.
std::optional<Scalar> FirstError(const std::vector<Scalar>& values) {
  for (const Scalar& value : values) {
    if (value.IsError()) return value;
  }
  return std::nullopt;
}

Scalar NumberOrEmpty(double value) {
  if (std::isnan(value) || std::isinf(value)) return {};
  return Scalar::Number(value);
}

Scalar Median(std::vector<double> numbers) {
  if (numbers.empty()) return {};
  std::sort(numbers.begin(), numbers.end());
  const std::size_t middle = numbers.size() / 2;
  if (numbers.size() % 2 == 1) return Scalar::Number(numbers[middle]);
  return Scalar::Number((numbers[middle - 1] + numbers[middle]) / 2);
}

// Var and Stdev divide by n - 1, VarP and StdevP by n; two-pass for accuracy.
Scalar Spread(const std::vector<double>& numbers, bool population, bool root) {
  const double n = static_cast<double>(numbers.size());
  if (n == 0 || (!population && n < 2)) return {};
  double mean = 0;
  for (double v : numbers) mean += v;
  mean /= n;
  double squares = 0;
  for (double v : numbers) squares += (v - mean) * (v - mean);
  const double variance = squares / (population ? n : n - 1);
  return Scalar::Number(root ? std::sqrt(variance) : variance);
}

}  // namespace

Evaluator::CallResult Evaluator::EvaluateStatisticCall(const std::string& name, const Expr& call,
                                                       const Coordinate& context) {
  if (name == "rank") return Value::Of(Rank(call, context));
  const bool one_series = name == "median" || name == "stdev" || name == "stddev" || name == "stdevp" ||
                          name == "stddevp" || name == "var" || name == "variance" || name == "varp" ||
                          name == "variancep";
  if (one_series) {
    CheckArgs(call, 1, 2);
    const std::vector<Scalar> values = ValuesOver(SetArg(call, 0, context), call.args.size() == 2 ? call.args[1] : nullptr,
                                                  context);
    if (auto error = FirstError(values)) return Value::Of(*error);
    std::vector<double> numbers;
    for (const Scalar& value : values) {
      if (value.kind == Scalar::Kind::kNumber) numbers.push_back(value.number);
    }
    if (name == "median") return Value::Of(Median(std::move(numbers)));
    const bool population = name.ends_with('p');
    return Value::Of(Spread(numbers, population, name.starts_with("std")));
  }
  const bool point = name == "linregpoint";
  const bool two_series = point || name == "correlation" || name == "covariance" || name == "covariancen" ||
                          name == "linregslope" || name == "linregintercept" || name == "linregr2" ||
                          name == "linregvariance";
  if (!two_series) return std::nullopt;
  const std::size_t first = point ? 1 : 0;  // LinRegPoint(x, set, y [, x])
  CheckArgs(call, first + 2, first + 3);
  const Set set = SetArg(call, first, context);
  const std::vector<Scalar> ys = ValuesOver(set, call.args[first + 1], context);
  // Without an x expression the points stand at 1, 2, 3, ... in set order.
  std::vector<Scalar> xs;
  if (call.args.size() == first + 3) {
    xs = ValuesOver(set, call.args[first + 2], context);
  } else {
    for (std::size_t i = 0; i < set.size(); ++i) xs.push_back(Scalar::Number(static_cast<double>(i + 1)));
  }
  if (auto error = FirstError(ys)) return Value::Of(*error);
  if (auto error = FirstError(xs)) return Value::Of(*error);
  std::vector<std::pair<double, double>> points;
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (xs[i].kind == Scalar::Kind::kNumber && ys[i].kind == Scalar::Kind::kNumber) points.emplace_back(xs[i].number, ys[i].number);
  }
  const Sums sums(points);
  if (sums.n == 0) return Value::Of({});
  if (name == "covariance") return Value::Of(NumberOrEmpty(sums.CovarianceP()));
  if (name == "covariancen") return Value::Of(sums.n < 2 ? Scalar{} : NumberOrEmpty(sums.CovarianceP() * sums.n / (sums.n - 1)));
  if (name == "correlation") return Value::Of(NumberOrEmpty(sums.Correlation()));
  if (name == "linregslope") return Value::Of(NumberOrEmpty(sums.Slope()));
  if (name == "linregintercept") return Value::Of(NumberOrEmpty(sums.Intercept()));
  if (name == "linregr2") return Value::Of(NumberOrEmpty(sums.Correlation() * sums.Correlation()));
  if (name == "linregvariance") {
    // Mean square of the residuals around the line.
    double residuals = 0;
    for (const auto& [x, y] : points) {
      const double off = y - (sums.Slope() * x + sums.Intercept());
      residuals += off * off;
    }
    return Value::Of(NumberOrEmpty(residuals / sums.n));
  }
  const double x = NumberArg(call, 0, context);
  return Value::Of(NumberOrEmpty(sums.Slope() * x + sums.Intercept()));
}

// Rank(tuple, set): the tuple's 1-based place in the set, 0 when absent. With a numeric
// expression, 1 + the number of tuples whose value is larger, so ties share a rank and the
// next rank is skipped. The index over the set is kept per call and context.
std::shared_ptr<const Evaluator::RankIndex> Evaluator::RankIndexFor(const Expr& call, const Coordinate& context) {
  const Value set_value = Evaluate(call.args[1], context);
  std::shared_ptr<const Set> set = set_value.kind == Value::Kind::kSet
                                       ? set_value.set
                                       : std::make_shared<const Set>(ToSet(set_value, call.args[1]->pos));
  Coordinate masked = context;
  if (!set->empty()) {
    for (const Member& member : set->front()) masked[member.dimension] = {member.dimension, kNoMember, -1};
  }
  for (const auto& index : rank_indexes_) {
    if (index->call == &call && index->context == masked && (index->set == set || *index->set == *set)) return index;
  }
  auto made = std::make_shared<RankIndex>();
  RankIndex& index = *made;
  index.call = &call;
  index.context = std::move(masked);
  index.set = set;
  index.provisional = recording_;
  for (std::size_t i = 0; i < set->size(); ++i) index.position.emplace((*set)[i], i);
  if (call.args.size() == 3) {
    index.sorted = ValuesOver(*set, call.args[2], context);
    std::sort(index.sorted.begin(), index.sorted.end(),
              [](const Scalar& a, const Scalar& b) { return CompareForSort(a, b) > 0; });
  }
  // Only a few calls and contexts are live at once in a report; older indexes go.
  constexpr std::size_t kMaxRankIndexes = 16;
  if (rank_indexes_.size() >= kMaxRankIndexes) rank_indexes_.erase(rank_indexes_.begin());
  rank_indexes_.push_back(made);
  return made;
}

Scalar Evaluator::Rank(const Expr& call, const Coordinate& context) {
  CheckArgs(call, 2, 3);
  const Tuple tuple = ToTuple(Evaluate(call.args[0], context), call.args[0]->pos);
  const std::shared_ptr<const RankIndex> index = RankIndexFor(call, context);
  const auto found = index->position.find(tuple);
  if (found == index->position.end()) return Scalar::Number(0, true);
  if (call.args.size() == 2) return Scalar::Number(static_cast<double>(found->second + 1), true);
  const Coordinate inner = With(context, tuple);
  const Scalar value = ToScalar(Evaluate(call.args[2], inner), inner);
  const auto larger = std::partition_point(index->sorted.begin(), index->sorted.end(),
                                           [&](const Scalar& other) { return CompareForSort(other, value) > 0; });
  return Scalar::Number(static_cast<double>(larger - index->sorted.begin() + 1), true);
}

}  // namespace pelmaris::olap::mdx

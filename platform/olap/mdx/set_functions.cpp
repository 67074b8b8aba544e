// Set functions beyond the basic ones: drilling up and down, subsets, projections and
// non-empty crossjoins. Drilling works on one member of each tuple (the first, or the one of
// the dimension a level argument names); the children follow their parent in the result.
#include <set>

#include "platform/olap/mdx/call_support.h"
#include "platform/olap/mdx/evaluator.h"
#include "platform/olap/mdx/parser.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap::mdx {

namespace {

// Index of the dimension's member within the tuples of a set, -1 when absent.
int PlaceOf(const Set& set, int dimension) {
  // Only the first tuple is examined, so callers rely on all tuples of a set having the same
  // dimensions in the same order when they use the answer as an index.
  if (set.empty()) return -1;
  for (std::size_t i = 0; i < set.front().size(); ++i) {
    if (set.front()[i].dimension == dimension) return static_cast<int>(i);
  }
  return -1;
}

// Only tuples of exactly one member can match; wider tuples in a target set are passed over.
bool Contains(const Set& set, const Member& member) {
  return std::any_of(set.begin(), set.end(), [&](const Tuple& tuple) { return tuple.size() == 1 && tuple[0] == member; });
}

}  // namespace

// Strict: a member is not its own ancestor, and null members or different dimensions give false.
bool Evaluator::IsAncestorOf(const Member& ancestor, const Member& member) const {
  if (ancestor.dimension != member.dimension || ancestor.IsNull() || member.IsNull() || ancestor == member) return false;
  // Needs its own answer, because the walk below stops before it reaches the root and would never
  // meet it.
  if (ancestor.IsRoot()) return !member.IsRoot();
  for (Member at = ParentOf(member); !at.IsNull() && !at.IsRoot(); at = ParentOf(at)) {
    if (at == ancestor) return true;
  }
  return false;
}

// Members at `depth` (all tuples when depth < 0 means "the deepest level in the set") are
// followed by their children, or the best `count` of them by `by` when count is given.
Set Evaluator::DrillDownLevel(const Set& set, int dimension, int depth, std::size_t count, const ExprPtr& by, bool top,
                              const Coordinate& context) {
  // An empty set also gives -1 and returns here, so tuple[place] is valid from this point on.
  const int place = PlaceOf(set, dimension);
  if (place < 0) return set;
  if (depth < 0) {
    for (const Tuple& tuple : set) depth = std::max(depth, LevelDepth(tuple[place]));
  }
  Set out;
  for (std::size_t i = 0; i < set.size(); ++i) {
    const Tuple& tuple = set[i];
    out.push_back(tuple);
    const Member& member = tuple[place];
    // Calculated members and members at other depths stay in the result but are not opened.
    if (member.IsCalculated() || LevelDepth(member) != depth) continue;
    // Already drilled: the next tuple is a child.
    if (i + 1 < set.size() && ParentOf(set[i + 1][place]) == member) continue;
    Set children;
    for (const Tuple& child : Children(member)) {
      // Only the drilled place changes: (Y1, Sales) becomes (Q1, Sales), (Q2, Sales) and so on.
      Tuple drilled = tuple;
      drilled[place] = child[0];
      children.push_back(std::move(drilled));
    }
    // The largest size_t means "all children", which keep their own order. A count of 0 is a real
    // limit and adds none.
    if (count != static_cast<std::size_t>(-1)) {
      const std::vector<Scalar> values = ValuesOver(children, by, context);
      // Indices are sorted instead of tuples, so values keeps matching children; the stable sort
      // leaves ties in their old order. With values 5, 9, 7, count 2 and top set, order starts 1,
      // 2, and the children come out by rank.
      std::vector<std::size_t> order(children.size());
      for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = CompareForSort(values[a], values[b]);
        return top ? c > 0 : c < 0;
      });
      order.resize(std::min(count, order.size()));
      Set best;
      for (std::size_t k : order) best.push_back(children[k]);
      children = std::move(best);
    }
    out.insert(out.end(), children.begin(), children.end());
    // Checked after each parent, so the limit applies while the result grows and not just at its
    // end.
    CheckSize(out.size(), {});
  }
  return out;
}

// Tuples whose first member is in targets get their children after them (and, recursively,
// the children that are in targets get theirs).
Set Evaluator::DrillDownMember(const Set& set, const Set& targets, bool recursive) const {
  Set out;
  std::function<void(const Tuple&, bool)> add = [&](const Tuple& tuple, bool may_drill) {
    out.push_back(tuple);
    CheckSize(out.size(), {});
    if (!may_drill || tuple.empty() || !Contains(targets, tuple[0])) return;
    for (const Tuple& child : Children(tuple[0])) {
      Tuple drilled = tuple;
      drilled[0] = child[0];
      // The flag becomes the child's may_drill. With targets Y1 and Q1, the plain form adds the
      // children of Y1 and stops; the recursive form also opens Q1.
      add(drilled, recursive);
    }
  };
  for (std::size_t i = 0; i < set.size(); ++i) {
    // A tuple followed directly by its own child counts as open and is only copied; otherwise its
    // children would appear twice.
    const bool drilled = i + 1 < set.size() && !set[i].empty() && ParentOf(set[i + 1][0]) == set[i][0];
    add(set[i], !drilled);
  }
  return out;
}

// Tuples below a target member that is itself in the set leave.
Set Evaluator::DrillUpMember(const Set& set, const Set& targets) const {
  // Two passes, because a target counts only if the set holds it. From Y1, Q1, Jan the target Y1
  // leaves just Y1, as IsAncestorOf reaches any depth and excludes the target itself. A target
  // missing from the set removes nothing.
  std::vector<Member> kept_targets;
  for (const Tuple& tuple : set) {
    if (!tuple.empty() && Contains(targets, tuple[0])) kept_targets.push_back(tuple[0]);
  }
  Set out;
  for (const Tuple& tuple : set) {
    const bool below = !tuple.empty() && std::any_of(kept_targets.begin(), kept_targets.end(), [&](const Member& target) {
      return IsAncestorOf(target, tuple[0]);
    });
    if (!below) out.push_back(tuple);
  }
  return out;
}

// Names are compared in lower case, so name must arrive that way; call.text serves for messages. A
// name handled by no branch gives nullopt, which is distinct from an empty set.
Evaluator::CallResult Evaluator::EvaluateSetCall(const std::string& name, const Expr& call, const Coordinate& context) {
  if (name == "nonemptycrossjoin") {
    CheckArgs(call, 1, 64);
    // Only a number literal in last place is a count; any other expression there is read as a set.
    const bool counted = call.args.back()->kind == ExprKind::kNumber && call.args.size() > 1;
    std::vector<Set> sets;
    for (std::size_t i = 0; i + (counted ? 1 : 0) < call.args.size(); ++i) sets.push_back(SetArg(call, i, context));
    // The inner clamp keeps the cast in range, the outer one limits it to the sets given: 0
    // becomes 1, and 5 with two sets becomes 2.
    const std::size_t count =
        counted ? std::clamp<std::size_t>(static_cast<std::size_t>(std::clamp(call.args.back()->number, 1.0, 64.0)), 1, sets.size())
                : sets.size();
    Set cross = sets[0];
    for (std::size_t i = 1; i < sets.size(); ++i) cross = CrossJoin(cross, sets[i], call.pos);
    // Must come before the front() calls below: a product that is not empty proves that no set in
    // it is empty.
    if (cross.empty()) return Value::OfSet({});
    const std::vector<Scalar> values = ValuesOver(cross, nullptr, context);
    // The sets past count only filter: a tuple stays when it has data with some of theirs.
    std::size_t width = 0;
    // Counts members, not sets, since a set may hold tuples: a first set of pairs with count 1
    // gives width 2.
    for (std::size_t i = 0; i < count; ++i) width += sets[i].front().size();
    Set kept;
    for (std::size_t i = 0; i < cross.size(); ++i) {
      if (!values[i].IsEmpty()) kept.emplace_back(cross[i].begin(), cross[i].begin() + static_cast<std::ptrdiff_t>(width));
    }
    // Tuples that differed only in the cut-off sets are now equal, so repeats have to go.
    return Value::OfSet(Distinct(kept));
  }
  if (name == "subset") {
    CheckArgs(call, 2, 3);
    const Set set = SetArg(call, 0, context);
    const double start = NumberArg(call, 1, context);
    const double wanted = call.args.size() == 3 ? NumberArg(call, 2, context) : static_cast<double>(set.size());
    // start counts from 0. This test must precede the cast, and it guarantees that at least one
    // tuple is left.
    if (std::isnan(start) || start < 0 || start >= static_cast<double>(set.size())) return Value::OfSet({});
    const auto from = static_cast<std::size_t>(start);
    // n must stay within the tuples left: for 5 tuples and start 3 that is 2, although wanted
    // defaults to 5.
    const std::size_t n = CountOf(wanted, set.size() - from);
    return Value::OfSet(Set(set.begin() + static_cast<std::ptrdiff_t>(from), set.begin() + static_cast<std::ptrdiff_t>(from + n)));
  }
  if (name == "extract") {
    CheckArgs(call, 2, 64);
    const Set set = SetArg(call, 0, context);
    std::vector<int> places;
    for (std::size_t i = 1; i < call.args.size(); ++i) {
      const Value dimension = Evaluate(call.args[i], context);
      if (dimension.kind != Value::Kind::kDimension) Fail("Extract needs dimensions after the set", call.args[i]->pos);
      const int place = PlaceOf(set, dimension.dimension);
      // In an empty set no dimension is found; that is accepted, because the -1 is then never used
      // as an index.
      if (place < 0 && !set.empty()) {
        Fail("The set has no member of the dimension [" + ToUtf8(DimensionName(dimension.dimension)) + "]", call.args[i]->pos);
      }
      places.push_back(place);
    }
    Set out;
    for (const Tuple& tuple : set) {
      Tuple projected;
      // Members follow the order of the arguments, not that of the tuple.
      for (int place : places) projected.push_back(tuple[place]);
      out.push_back(std::move(projected));
    }
    return Value::OfSet(Distinct(out));
  }
  if (name == "ascendants") {
    CheckArgs(call, 1, 1);
    Set set;
    // Starts with the member itself and climbs, so the nearest come first; the root is left out.
    for (Member at = MemberArg(call, 0, context); !at.IsNull() && !at.IsRoot(); at = ParentOf(at)) set.push_back({at});
    return Value::OfSet(std::move(set));
  }
  if (name == "siblings") {
    CheckArgs(call, 1, 1);
    return Value::OfSet(Siblings(MemberArg(call, 0, context)));
  }
  if (name == "drilldownlevel") {
    CheckArgs(call, 1, 3);
    const Set set = SetArg(call, 0, context);
    if (set.empty()) return Value::OfSet({});
    // Defaults when no level is given: the first dimension, and a depth of -1, which
    // DrillDownLevel replaces by the deepest level found.
    int dimension = set.front()[0].dimension;
    int depth = -1;
    if (Given(call, 1)) {
      const Value level = Evaluate(call.args[1], context);
      if (level.kind != Value::Kind::kLevel) Fail("DrilldownLevel needs a level here", call.args[1]->pos);
      dimension = level.dimension;
      depth = level.level;
    }
    // The index counts from 0 and picks the dimension by its place in the tuple:
    // DrilldownLevel(S,,1) opens the second member of each tuple.
    if (Given(call, 2)) {
      const int place = ClampInt(NumberArg(call, 2, context));
      if (place < 0 || place >= static_cast<int>(set.front().size())) {
        Fail("The tuples have no member at that index", call.args[2]->pos);
      }
      dimension = set.front()[place].dimension;
    }
    return Value::OfSet(DrillDownLevel(set, dimension, depth, static_cast<std::size_t>(-1), nullptr, true, context));
  }
  if (name == "drilldownleveltop" || name == "drilldownlevelbottom") {
    CheckArgs(call, 2, 4);
    const Set set = SetArg(call, 0, context);
    if (set.empty()) return Value::OfSet({});
    const double wanted = NumberArg(call, 1, context);
    // NaN, zero and negative counts add no children. The cap keeps the cast in range and well away
    // from the value that means "all children".
    const std::size_t count = std::isnan(wanted) || wanted <= 0 ? 0 : static_cast<std::size_t>(std::min(wanted, 1e9));
    int dimension = set.front()[0].dimension;
    int depth = -1;
    if (Given(call, 2)) {
      const Value level = Evaluate(call.args[2], context);
      if (level.kind != Value::Kind::kLevel) Fail(call.text + " needs a level here", call.args[2]->pos);
      dimension = level.dimension;
      depth = level.level;
    }
    const ExprPtr by = Given(call, 3) ? call.args[3] : nullptr;
    return Value::OfSet(DrillDownLevel(set, dimension, depth, count, by, name == "drilldownleveltop", context));
  }
  if (name == "drilldownmember") {
    CheckArgs(call, 2, 3);
    const bool recursive = LowerAscii(FlagArg(call, 2)) == "recursive";
    return Value::OfSet(DrillDownMember(SetArg(call, 0, context), SetArg(call, 1, context), recursive));
  }
  if (name == "drillupmember") {
    CheckArgs(call, 2, 2);
    return Value::OfSet(DrillUpMember(SetArg(call, 0, context), SetArg(call, 1, context)));
  }
  if (name == "drilluplevel") {
    CheckArgs(call, 1, 2);
    Set set = SetArg(call, 0, context);
    if (set.empty()) return Value::OfSet({});
    int dimension = set.front()[0].dimension;
    int depth = -1;
    if (Given(call, 1)) {
      const Value level = Evaluate(call.args[1], context);
      if (level.kind != Value::Kind::kLevel) Fail("DrillupLevel needs a level here", call.args[1]->pos);
      dimension = level.dimension;
      depth = level.level;
    }
    const int place = PlaceOf(set, dimension);
    if (place < 0) return Value::OfSet(std::move(set));
    if (depth < 0) {
      // Without a level the deepest level of the set goes.
      int deepest = 0;
      for (const Tuple& tuple : set) deepest = std::max(deepest, LevelDepth(tuple[place]));
      // If the deepest level is 3, depth becomes 2 and the tuples at level 3 leave. A level named
      // by the caller stays itself; only what lies below it goes.
      depth = deepest - 1;
    }
    std::erase_if(set, [&](const Tuple& tuple) { return LevelDepth(tuple[place]) > depth; });
    return Value::OfSet(std::move(set));
  }
  if (name == "toggledrillstate") {
    CheckArgs(call, 2, 3);
    const Set set = SetArg(call, 0, context);
    const Set targets = SetArg(call, 1, context);
    const bool recursive = LowerAscii(FlagArg(call, 2)) == "recursive";
    // Drilled targets (followed by a descendant) close; the others open.
    Set open, close;
    // Both lists are filled from the set as it arrived, before either change is made.
    for (std::size_t i = 0; i < set.size(); ++i) {
      if (set[i].empty() || !Contains(targets, set[i][0])) continue;
      const bool drilled = i + 1 < set.size() && IsAncestorOf(set[i][0], set[i + 1][0]);
      (drilled ? close : open).push_back({set[i][0]});
    }
    // Closing comes first, so tuples it removes are not opened again. For Y1, Q1, Y2 with targets
    // Y1 and Y2, Q1 leaves and the children of Y2 are added after it.
    return Value::OfSet(DrillDownMember(DrillUpMember(set, close), open, recursive));
  }
  return std::nullopt;
}

}  // namespace pelmaris::olap::mdx

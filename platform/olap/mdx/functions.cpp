// Operators, MDX functions and member functions of the Evaluator.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/olap/exact_sum.h"
#include "platform/olap/mdx/call_support.h"
#include "platform/olap/mdx/evaluator.h"
#include "platform/olap/mdx/parser.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap::mdx {

namespace {

bool SameShape(const Tuple& a, const Tuple& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].dimension != b[i].dimension) return false;
  }
  return true;
}

// Appends items to out; every tuple of a set must name the same dimensions in the same order.
void AppendChecked(Set& out, const Set& items, SourcePos pos) {
  for (const Tuple& tuple : items) {
    // Comparing with the first tuple is enough, since each tuple let in earlier had that same
    // shape. When out is empty, the first item sets the shape for the rest.
    if (!out.empty() && !SameShape(out.front(), tuple)) {
      Fail("The tuples of a set must name the same dimensions in the same order", pos);
    }
    out.push_back(tuple);
  }
  CheckSize(out.size(), pos);
}

}  // namespace

// ---- operators ----

Scalar Evaluator::Arithmetic(const std::string& op, const Scalar& left, const Scalar& right) const {
  // An error passes through unchanged, and the left one wins when both sides failed. This has to
  // come before the type tests, which would replace it with a type mismatch.
  if (left.IsError()) return left;
  if (right.IsError()) return right;
  if (op == "+" && (left.kind == Scalar::Kind::kString || right.kind == Scalar::Kind::kString)) {
    return Scalar::Text((left.kind == Scalar::Kind::kString ? left.text : "") +
                        (right.kind == Scalar::Kind::kString ? right.text : ""));
  }
  if ((!left.IsNumeric() && !left.IsEmpty()) || (!right.IsNumeric() && !right.IsEmpty())) {
    return Scalar::Error("Type mismatch");
  }
  if (op == "+" || op == "-") {
    // Two empties stay empty, but a single empty counts as 0: 5 - empty is 5 and empty - 5 is -5.
    // Multiplication differs, as one empty factor is enough to make the product empty.
    if (left.IsEmpty() && right.IsEmpty()) return {};
    return Scalar::Number(op == "+" ? left.number + right.number : left.number - right.number);
  }
  if (op == "*") {
    if (left.IsEmpty() || right.IsEmpty()) return {};
    return Scalar::Number(left.number * right.number);
  }
  // The empty dividend is tested before the divisor, so empty / 0 is empty while 5 / 0 and 5 /
  // empty are errors.
  if (left.IsEmpty()) return {};
  if (right.IsEmpty() || right.number == 0) return Scalar::Error("Division by zero");
  return Scalar::Number(left.number / right.number);
}

Scalar Evaluator::Compare(const std::string& op, const Scalar& left, const Scalar& right) const {
  if (left.IsError()) return left;
  if (right.IsError()) return right;
  int order = 0;
  const bool text = left.kind == Scalar::Kind::kString || right.kind == Scalar::Kind::kString;
  if (text) {
    // One text operand is enough to compare as text. Both sides are folded first, so the order is
    // that of the folded strings.
    const std::u16string a = FoldCase(FromUtf8(left.text)), b = FoldCase(FromUtf8(right.text));
    order = a < b ? -1 : a > b ? 1 : 0;
  } else {
    const double a = left.number, b = right.number;  // empty counts as 0
    order = a < b ? -1 : a > b ? 1 : 0;
  }
  if (op == "=") return Scalar::Bool(order == 0);
  if (op == "<>") return Scalar::Bool(order != 0);
  if (op == "<") return Scalar::Bool(order < 0);
  if (op == ">") return Scalar::Bool(order > 0);
  if (op == "<=") return Scalar::Bool(order <= 0);
  return Scalar::Bool(order >= 0);
}

Value Evaluator::EvaluateBinary(const Expr& expr, const Coordinate& context) {
  const std::string& op = expr.text;
  if (op == "AND" || op == "OR" || op == "XOR") {
    // The right side is evaluated only when the left does not settle the result: a false left ends
    // AND, a true left ends OR.
    const bool left = IsTrue(ToScalar(Evaluate(expr.args[0], context), context));
    if (op == "AND" && !left) return Value::Of(Scalar::Bool(false));
    if (op == "OR" && left) return Value::Of(Scalar::Bool(true));
    const bool right = IsTrue(ToScalar(Evaluate(expr.args[1], context), context));
    // Past the early returns AND has a true left and OR a false one, so for both the result is
    // simply the right side.
    return Value::Of(Scalar::Bool(op == "XOR" ? left != right : right));
  }
  const Value left = Evaluate(expr.args[0], context);
  const Value right = Evaluate(expr.args[1], context);
  // Operators that work on members, tuples and sets are handled before the operands are turned
  // into scalars further down, because that step replaces a member or tuple with a value.
  if (op == ":") return Value::OfSet(Range(ToMember(left, expr.pos), ToMember(right, expr.pos), expr.pos));
  if (op == "IS") return Value::Of(Scalar::Bool(ToTuple(left, expr.pos) == ToTuple(right, expr.pos)));
  // One set operand is enough to choose set algebra; the other is converted by ToSet. Without a
  // set on either side, * and + work on values instead.
  const bool sets = left.kind == Value::Kind::kSet || right.kind == Value::Kind::kSet;
  if (sets && op == "*") return Value::OfSet(CrossJoin(ToSet(left, expr.pos), ToSet(right, expr.pos), expr.pos));
  if (sets && (op == "+" || op == "-")) {
    Set a = ToSet(left, expr.pos);
    const Set b = ToSet(right, expr.pos);
    if (op == "+") {
      AppendChecked(a, b, expr.pos);
      return Value::OfSet(Distinct(a));
    }
    // Difference takes out of the left set each tuple found in the right one. Duplicates on the
    // left that are not dropped stay, unlike with +, which goes through Distinct.
    std::set<Tuple, TupleLess> drop(b.begin(), b.end());
    std::erase_if(a, [&](const Tuple& tuple) { return drop.count(tuple) > 0; });
    return Value::OfSet(std::move(a));
  }
  const Scalar a = ToScalar(left, context), b = ToScalar(right, context);
  if (op == "+" || op == "-" || op == "*" || op == "/") return Value::Of(Arithmetic(op, a, b));
  return Value::Of(Compare(op, a, b));
}

Value Evaluator::EvaluateUnary(const Expr& expr, const Coordinate& context) {
  const Scalar operand = ToScalar(Evaluate(expr.args[0], context), context);
  // An error must be passed on before IsTrue reduces the operand to true or false.
  if (expr.text == "NOT") return Value::Of(operand.IsError() ? operand : Scalar::Bool(!IsTrue(operand)));
  // Negating empty gives empty rather than 0, so a minus sign does not fill an empty cell.
  if (operand.IsEmpty() || operand.IsError()) return Value::Of(operand);
  if (!operand.IsNumeric()) return Value::Of(Scalar::Error("Type mismatch"));
  return Value::Of(Scalar::Number(-operand.number));
}

Value Evaluator::EvaluateTuple(const Expr& expr, const Coordinate& context) {
  Tuple tuple;
  for (const ExprPtr& item : expr.args) {
    // An item may itself be a tuple and its members are spliced in, so ((a, b), c) becomes one
    // tuple of three. Each member is checked against those already added, including the ones from
    // its own item.
    for (const Member& member : ToTuple(Evaluate(item, context), item->pos)) {
      for (const Member& seen : tuple) {
        if (seen.dimension == member.dimension) {
          Fail("The dimension [" + ToUtf8(DimensionName(member.dimension)) + "] appears twice in a tuple", item->pos);
        }
      }
      tuple.push_back(member);
    }
  }
  return Value::OfTuple(std::move(tuple));
}

Value Evaluator::EvaluateBraces(const Expr& expr, const Coordinate& context) {
  Set set;
  for (const ExprPtr& item : expr.args) {
    Set items = ToSet(Evaluate(item, context), item->pos);
    // Tuples with a null member are dropped before the append, so a step off the end of a level
    // adds nothing to the set instead of a missing position.
    std::erase_if(items, [](const Tuple& tuple) {
      return std::any_of(tuple.begin(), tuple.end(), [](const Member& m) { return m.IsNull(); });
    });
    AppendChecked(set, items, item->pos);
  }
  return Value::OfSet(std::move(set));
}

// ---- member and set helpers ----

Set Evaluator::Children(const Member& member) const {
  Set set;
  if (member.IsCalculated() || member.IsNull()) return set;
  // Measures form a flat list: only the root has children, namely the measures that are not
  // hidden. A measure's id is its index in Measures(), so skipping hidden ones leaves gaps in the
  // ids but does not shift them.
  if (member.dimension == MeasuresDimension()) {
    if (!member.IsRoot()) return set;
    const auto& measures = cube_.Measures();
    for (std::size_t i = 0; i < measures.size(); ++i) {
      if (!measures[i].hidden) set.push_back({{member.dimension, static_cast<MemberId>(i), -1}});
    }
    return set;
  }
  for (MemberId id : ChildIds(member.dimension, member.id)) set.push_back({{member.dimension, id, -1}});
  return set;
}

Set Evaluator::Members(int dimension) const {
  // The member built here is the root of the measures dimension, so the result is the visible
  // measures.
  if (dimension == MeasuresDimension()) return Children({dimension, kNoMember, -1});
  Set set;
  const Dimension& dim = cube_.GetDimension(dimension);
  // Checked before the loop, so a dimension over the limit fails without building the set first.
  CheckSize(dim.MemberCount(), {});
  for (MemberId id = 0; id < dim.MemberCount(); ++id) set.push_back({{dimension, id, -1}});
  return set;
}

Set Evaluator::LevelMembers(int dimension, int depth) const {
  // Measures have a single level, so the depth is not looked at.
  if (dimension == MeasuresDimension()) return Members(dimension);
  Set set;
  for (MemberId id : cube_.GetDimension(dimension).GetLevel(depth).members) set.push_back({{dimension, id, -1}});
  return set;
}

Set Evaluator::Siblings(const Member& member) const {
  // The root and a null member are their own only sibling, so asking for their first or last
  // sibling gives the member back.
  if (member.IsRoot() || member.IsNull()) return {{member}};
  const Member parent = ParentOf(member);
  // No parent means the member stands at the top of its dimension, where its siblings are the
  // other top members.
  if (parent.IsNull()) {
    Set set;
    for (MemberId id : cube_.GetDimension(member.dimension).TopMembers()) set.push_back({{member.dimension, id, -1}});
    return set;
  }
  Set set = Children(parent);
  // Children returns stored members only, so a calculated member has to be added to its own
  // sibling set, where it comes last.
  if (member.IsCalculated()) set.push_back({member});
  return set;
}

// Moves offset places along the member's whole level, crossing parent boundaries: the member after
// the last child of one parent is the first child of the next. Running off either end gives a null
// member of the same dimension, not a failure, and so does starting from a calculated, root or
// null member.
Member Evaluator::Cousin(const Member& member, int offset) const {
  if (member.IsCalculated() || member.IsRoot() || member.IsNull()) return Member::Null(member.dimension);
  if (member.dimension == MeasuresDimension()) {
    // Widened to long long so that adding a large offset cannot overflow and a negative result can
    // be tested: id 1 with offset -3 gives -2, which becomes a null member.
    const long long at = static_cast<long long>(member.id) + offset;
    if (at < 0 || at >= static_cast<long long>(cube_.Measures().size())) return Member::Null(member.dimension);
    return {member.dimension, static_cast<MemberId>(at), -1};
  }
  const Dimension& dim = cube_.GetDimension(member.dimension);
  const auto& level = dim.GetLevel(dim.MemberLevel(member.id)).members;
  const long long at = static_cast<long long>(dim.LevelPosition(member.id)) + offset;
  if (at < 0 || at >= static_cast<long long>(level.size())) return Member::Null(member.dimension);
  return {member.dimension, level[at], -1};
}

Member Evaluator::AncestorAt(const Member& member, int depth) const {
  // Climbs until the depth is no longer greater than the one asked for. A member already at that
  // depth is returned itself; a depth below the member, or reaching the root first, gives a null
  // member.
  Member at = member;
  while (!at.IsNull() && !at.IsRoot() && LevelDepth(at) > depth) at = ParentOf(at);
  if (at.IsNull() || at.IsRoot() || LevelDepth(at) != depth) return Member::Null(member.dimension);
  return at;
}

// A missing end (PrevMember of the first member, ...) opens the range to that end of the level.
Set Evaluator::Range(const Member& from, const Member& to, SourcePos pos) const {
  // With both ends missing there is no level to take members from, so the range is empty.
  if (from.IsNull() && to.IsNull()) return {};
  // The end that exists supplies the dimension and level for both. Its id is used only after the
  // check below has ruled out calculated and root members.
  const Member& known = from.IsNull() ? to : from;
  if (from.dimension != to.dimension || from.IsCalculated() || to.IsCalculated() || from.IsRoot() || to.IsRoot() ||
      (!from.IsNull() && !to.IsNull() && LevelDepth(from) != LevelDepth(to))) {
    Fail("Both ends of a range must be members of the same level", pos);
  }
  // Measures stand in id order; other members in their level's order.
  const Dimension* dim = known.dimension == MeasuresDimension() ? nullptr : &cube_.GetDimension(known.dimension);
  const std::vector<MemberId>* level = dim ? &dim->GetLevel(dim->MemberLevel(known.id)).members : nullptr;
  const std::size_t size = level ? level->size() : cube_.Measures().size();
  auto position = [&](const Member& member) -> std::size_t { return dim ? dim->LevelPosition(member.id) : member.id; };
  std::size_t a = from.IsNull() ? 0 : position(from);
  // The known end is itself in the level, so size is at least 1 here and size - 1 does not wrap
  // around.
  std::size_t b = to.IsNull() ? size - 1 : position(to);
  // The ends may come in either order: with positions 4 and 2, the set still runs 2, 3, 4.
  if (a > b) std::swap(a, b);
  Set set;
  for (std::size_t i = a; i <= b; ++i) set.push_back({{known.dimension, level ? (*level)[i] : static_cast<MemberId>(i), -1}});
  return set;
}

Set Evaluator::CrossJoin(const Set& left, const Set& right, SourcePos pos) const {
  if (left.empty() || right.empty()) return {};
  // Dividing avoids the overflow that multiplying the sizes could cause, and the return above
  // keeps the divisor from being zero. If the limit were 10 and the right side had 3 tuples, 10 /
  // 3 = 3, so 3 left tuples pass (9 results) and 4 fail (12).
  if (left.size() > kMaxSetTuples / right.size()) {
    Fail("The set is too large: a crossjoin of " + std::to_string(left.size()) + " and " +
             std::to_string(right.size()) + " tuples (the limit is " + std::to_string(kMaxSetTuples) + " tuples)",
         pos);
  }
  // Looking at the first tuple of each side is enough because all tuples of a set name the same
  // dimensions.
  for (const Member& a : left.front()) {
    for (const Member& b : right.front()) {
      if (a.dimension == b.dimension) {
        Fail("The dimension [" + ToUtf8(DimensionName(a.dimension)) + "] appears on both sides of a crossjoin", pos);
      }
    }
  }
  Set set;
  set.reserve(left.size() * right.size());
  // The left side varies slowest: {a, b} with {1, 2} gives (a, 1), (a, 2), (b, 1), (b, 2).
  for (const Tuple& a : left) {
    for (const Tuple& b : right) {
      Tuple tuple = a;
      tuple.insert(tuple.end(), b.begin(), b.end());
      set.push_back(std::move(tuple));
    }
  }
  return set;
}

// Members of the subtree of member chosen by their depth relative to `depth`.
Set Evaluator::Descendants(const Member& member, int depth, std::string_view flag) const {
  // These members have no subtree to walk, so depth and flag are ignored: the measures root gives
  // its children, and any other gives just itself.
  if (member.IsCalculated() || member.IsNull() || member.dimension == MeasuresDimension()) {
    return member.IsRoot() ? Children(member) : Set{{member}};
  }
  const Dimension& dim = cube_.GetDimension(member.dimension);
  // Ids run in hierarchy order, so a subtree is the contiguous range from the member's own id up
  // to, but not including, SubtreeEnd. The member itself is therefore a candidate too, and the
  // flag decides whether it is taken.
  const MemberId first = member.IsRoot() ? 0 : member.id;
  const MemberId end = member.IsRoot() ? dim.MemberCount() : dim.SubtreeEnd(member.id);
  const std::string f = LowerAscii(flag);
  Set set;
  for (MemberId id = first; id < end; ++id) {
    const int d = dim.MemberLevel(id);
    bool take = false;
    // No flag means the members exactly at depth. With depth 2, "after" takes 3 and deeper, and
    // "before_and_after" takes everything except 2. "leaves" takes depth 2 plus members above it
    // that have no children, so branches that end early are still represented.
    if (f.empty() || f == "self") take = d == depth;
    else if (f == "after") take = d > depth;
    else if (f == "before") take = d < depth;
    else if (f == "before_and_after") take = d != depth;
    else if (f == "self_and_after") take = d >= depth;
    else if (f == "self_and_before") take = d <= depth;
    else if (f == "self_before_after") take = true;
    else if (f == "leaves") take = d == depth || (d < depth && dim.IsLeaf(id));
    else throw MdxError("Descendants does not know the flag " + std::string(flag) + ".");
    if (take) set.push_back({{member.dimension, id, -1}});
  }
  CheckSize(set.size(), {});
  return set;
}

// Gives one value per tuple, in set order, so callers can pair values[i] with set[i]. Each tuple
// overrides its dimensions in the context. Without an expression the value is that of the cell at
// the resulting coordinate.
std::vector<Scalar> Evaluator::ValuesOver(const Set& set, const ExprPtr& expr, const Coordinate& context) {
  std::vector<Scalar> values;
  auto pass = [&] {
    // Clearing first makes the pass repeatable: running it again replaces the values instead of
    // appending a second copy, which would break the pairing with the set.
    values.clear();
    for (const Tuple& tuple : set) {
      const Coordinate inner = With(context, tuple);
      values.push_back(expr ? ToScalar(Evaluate(expr, inner), inner) : EvaluateCell(inner).value);
    }
  };
  // The pass is handed to Prefetch first and run directly only when Prefetch returns false.
  if (!Prefetch(pass)) pass();
  return values;
}

// ASC and DESC keep members under their parents (a parent group sorts by the parent's own
// value); BASC and BDESC sort across the hierarchy.
Set Evaluator::OrderSet(const Set& set, const ExprPtr& expr, std::string_view flag, const Coordinate& context) {
  const std::string f = LowerAscii(flag);
  if (!f.empty() && f != "asc" && f != "desc" && f != "basc" && f != "bdesc") {
    throw MdxError("Order accepts ASC, DESC, BASC or BDESC, not " + std::string(flag) + ".");
  }
  const bool descending = f == "desc" || f == "bdesc";
  const bool hierarchical = f.empty() || f == "asc" || f == "desc";
  const std::vector<Scalar> values = ValuesOver(set, expr, context);
  // Indices are sorted instead of tuples because values, chains and slots are all looked up by the
  // original position.
  std::vector<std::size_t> order(set.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto by_value = [&](const Scalar& a, const Scalar& b) {
    const int c = CompareForSort(a, b);
    // Descending turns the comparison round rather than reversing the finished list, so with the
    // stable sort equal values keep their input order in both directions.
    return descending ? c > 0 : c < 0;
  };
  if (!hierarchical || set.empty()) {
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return by_value(values[a], values[b]); });
  } else {
    // Ancestor chains of each tuple's first member; differing ancestors compare by their values.
    std::vector<std::vector<Member>> chains(set.size());
    for (std::size_t i = 0; i < set.size(); ++i) {
      // Each ancestor is inserted at the front, so a chain runs from the topmost member down to
      // the tuple's own member, as in year, quarter, month. Only the first member of a tuple takes
      // part; the rest of the tuple matters through its value alone.
      for (Member m = set[i][0]; !m.IsNull() && !m.IsRoot(); m = ParentOf(m)) chains[i].insert(chains[i].begin(), m);
    }
    // The tuples with an ancestor in place of the first member, valued in one batch.
    std::map<Tuple, std::size_t, TupleLess> ancestor_slot;
    Set ancestors;
    std::vector<std::vector<std::size_t>> slot_of(set.size());
    for (std::size_t i = 0; i < set.size(); ++i) {
      // Stops before the last link, which is the tuple's own member and already has its value in
      // values.
      for (std::size_t depth = 0; depth + 1 < chains[i].size(); ++depth) {
        Tuple tuple = set[i];
        tuple[0] = chains[i][depth];
        // The next free index is offered as the slot, and it is kept only if the tuple is new.
        // Tuples sharing an ancestor then share one slot, and the ancestor is evaluated once.
        auto [at, added] = ancestor_slot.emplace(tuple, ancestors.size());
        if (added) ancestors.push_back(std::move(tuple));
        slot_of[i].push_back(at->second);
      }
    }
    const std::vector<Scalar> ancestor_values = ValuesOver(ancestors, expr, context);
    // Finds the value for a link of tuple i's chain: the last link uses the tuple's own value, a
    // higher one the value stored in its ancestor's slot.
    auto value_of = [&](std::size_t i, std::size_t depth) -> const Scalar& {
      return depth + 1 == chains[i].size() ? values[i] : ancestor_values[slot_of[i][depth]];
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const auto& ca = chains[a];
      const auto& cb = chains[b];
      std::size_t depth = 0;
      while (depth < ca.size() && depth < cb.size() && ca[depth] == cb[depth]) ++depth;
      // One chain is the start of the other, so one member is an ancestor of the other or they are
      // the same. The ancestor goes first for DESC as well as ASC, and identical members compare
      // as equal and keep their input order.
      if (depth == ca.size() || depth == cb.size()) return ca.size() < cb.size() && depth == ca.size();
      // The first differing link decides. For chains (2023, Q1) and (2024, Q3) that is link 0, so
      // the values of the years are compared and those of the quarters are not looked at.
      return by_value(value_of(a, depth), value_of(b, depth));
    });
  }
  Set out;
  out.reserve(set.size());
  for (std::size_t i : order) out.push_back(set[i]);
  return out;
}

// Serves the whole Top/Bottom family from the lower-case function name: its start gives the
// direction, its ending says whether the limit is a count, a sum or a percentage. Only the count
// forms may leave out the value expression.
Set Evaluator::TopBottom(const std::string& function, const Expr& call, const Coordinate& context) {
  const bool count = function.ends_with("count");
  CheckArgs(call, count ? 2 : 3, 3);
  const Set set = EvaluateSet(call.args[0], context);
  const double limit = ToNumber(Evaluate(call.args[1], context), context, call.args[1]->pos);
  const bool top = function.starts_with("top");
  // Without a value expression nothing is sorted or evaluated: the first n tuples of the set are
  // returned for top, the last n for bottom, in set order.
  if (count && call.args.size() == 2) {
    const std::size_t n = CountOf(limit, set.size());
    return top ? Set(set.begin(), set.begin() + n) : Set(set.end() - n, set.end());
  }
  const std::vector<Scalar> values = ValuesOver(set, call.args[2], context);
  std::vector<std::size_t> order(set.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Ties keep the order of the set, so which of several equal tuples makes the cut depends on
  // their position in it.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int c = CompareForSort(values[a], values[b]);
    return top ? c > 0 : c < 0;
  });
  std::size_t take = 0;
  if (count) {
    take = CountOf(limit, set.size());
  } else {
    // Tuples in value order until their running total reaches the target.
    const bool percent = function.ends_with("percent");
    double target = limit;
    if (percent) {
      double total = 0;
      for (const Scalar& v : values) total += v.IsNumeric() ? v.number : 0;
      // For values 40, 30, 20, 10 and a limit of 60 the target is 60. The loop takes 40, then 30
      // because 40 is below 60, and stops at 70 with two tuples.
      target = total * limit / 100.0;
    }
    double running = 0;
    // The tuple that reaches the target is included. A target of 0 or less takes nothing, but 100
    // percent or more takes the whole set, even tuples with empty or zero values that come after
    // the total has been reached.
    while (take < order.size() && (running < target || (percent && limit >= 100))) {
      const Scalar& v = values[order[take]];
      running += v.IsNumeric() ? v.number : 0;
      ++take;
    }
  }
  // The result is in value order, not in the order of the input set.
  Set out;
  for (std::size_t i = 0; i < take; ++i) out.push_back(set[order[i]]);
  return out;
}

Scalar Evaluator::AggregateOver(const std::string& function, const Expr& call, const Coordinate& context) {
  CheckArgs(call, 1, 2);
  const Set set = EvaluateSet(call.args[0], context);
  if (function == "count") {
    const bool exclude_empty = call.args.size() == 2 && IsWord(*call.args[1], "EXCLUDEEMPTY");
    // Counting with empties needs just the size of the set, so no cell is evaluated.
    if (!exclude_empty) return Scalar::Number(static_cast<double>(set.size()), true);
    std::size_t non_empty = 0;
    for (const Scalar& v : ValuesOver(set, nullptr, context)) non_empty += v.IsEmpty() ? 0 : 1;
    return Scalar::Number(static_cast<double>(non_empty), true);
  }
  std::string how = function;
  if (how == "aggregate") {
    // Aggregate rolls up the way the current measure does.
    how = "sum";
    // Only a stored measure in the context has a function to follow. Min and max measures keep
    // theirs; another function, a calculated measure or no measure falls back to a sum.
    const Member& measure = context[MeasuresDimension()];
    if (!measure.IsCalculated() && measure.id != kNoMember) {
      const AggregateFunction f = cube_.Measures()[measure.id].function;
      how = f == AggregateFunction::kMin ? "min" : f == AggregateFunction::kMax ? "max" : "sum";
    }
  }
  const std::vector<Scalar> values = ValuesOver(set, call.args.size() == 2 ? call.args[1] : nullptr, context);
  double result = 0;
  ExactSum sum;
  std::size_t n = 0;
  bool all_int = true;
  for (const Scalar& v : values) {
    // The first error in set order becomes the result. Empties are skipped and not counted, so the
    // average of 10, empty and 20 is 30 / 2 = 15.
    if (v.IsError()) return v;
    if (v.IsEmpty()) continue;
    if (!v.IsNumeric()) return Scalar::Error("Type mismatch");
    all_int = all_int && v.is_int;
    // The first counted value replaces the initial 0, which would otherwise win as the minimum of
    // positive values or the maximum of negative ones.
    if (how == "min") result = n == 0 ? v.number : std::min(result, v.number);
    else if (how == "max") result = n == 0 ? v.number : std::max(result, v.number);
    else sum.Add(v.number);
    ++n;
  }
  // A set with no values at all gives empty instead of 0, so totals over empty cells stay empty
  // and NON EMPTY can remove them.
  if (n == 0) return {};
  if (how == "sum" || how == "avg") result = sum.Value();
  if (how == "avg") return Scalar::Number(result / static_cast<double>(n));
  // The result is marked as an integer only if every counted value was one.
  return Scalar::Number(result, all_int && how != "avg");
}

// ---- function calls ----

Set Evaluator::SetArg(const Expr& call, std::size_t index, const Coordinate& context) {
  return EvaluateSet(call.args[index], context);
}

Member Evaluator::MemberArg(const Expr& call, std::size_t index, const Coordinate& context) {
  return ToMember(Evaluate(call.args[index], context), call.args[index]->pos);
}

double Evaluator::NumberArg(const Expr& call, std::size_t index, const Coordinate& context) {
  return ToNumber(Evaluate(call.args[index], context), context, call.args[index]->pos);
}

std::string Evaluator::FlagArg(const Expr& call, std::size_t index) const {
  // A flag left out comes back as an empty string, which the callers treat as their default. The
  // text is read from the first segment only after IsFlag has accepted the expression.
  if (call.args.size() <= index) return {};
  if (!IsFlag(*call.args[index])) Fail("A flag such as ALL or DESC was expected", call.args[index]->pos);
  return call.args[index]->segments[0].text;
}

// Dispatches on the lower-case function name. Arguments are not evaluated up front: each branch
// evaluates what it needs, which lets flags such as ALL be read as words and lets IIf skip the
// branch not chosen. Names not handled here go to the function groups at the end.
Value Evaluator::EvaluateCall(const Expr& call, const Coordinate& context) {
  const std::string name = LowerAscii(call.text);
  auto set_arg = [&](std::size_t i) { return SetArg(call, i, context); };
  auto member_arg = [&](std::size_t i) { return MemberArg(call, i, context); };
  auto flag_arg = [&](std::size_t i) { return FlagArg(call, i); };
  if (name == "crossjoin") {
    CheckArgs(call, 2, 64);
    Set set = set_arg(0);
    // Joins from left to right, so the size limit and the check for repeated dimensions apply to
    // each intermediate result.
    for (std::size_t i = 1; i < call.args.size(); ++i) set = CrossJoin(set, set_arg(i), call.pos);
    return Value::OfSet(std::move(set));
  }
  if (name == "union") {
    CheckArgs(call, 2, 64);
    const bool all = IsWord(*call.args.back(), "ALL");
    Set set;
    // A trailing ALL is a flag, not a set, so the loop stops one short: for (A, B, ALL) it takes i
    // = 0 and 1. AppendChecked makes the sets agree in shape.
    for (std::size_t i = 0; i + (all ? 1 : 0) < call.args.size(); ++i) AppendChecked(set, set_arg(i), call.args[i]->pos);
    return Value::OfSet(all ? std::move(set) : Distinct(set));
  }
  if (name == "except" || name == "intersect") {
    CheckArgs(call, 2, 3);
    const bool all = LowerAscii(flag_arg(2)) == "all";
    const Set left = set_arg(0), right = set_arg(1);
    const std::set<Tuple, TupleLess> other(right.begin(), right.end());
    Set set;
    for (const Tuple& tuple : left) {
      // One test serves both functions: Intersect keeps a tuple when it is in the right set,
      // Except when it is not. The tuples come from the left set either way.
      if ((other.count(tuple) > 0) == (name == "intersect")) set.push_back(tuple);
    }
    return Value::OfSet(all ? std::move(set) : Distinct(set));
  }
  if (name == "head" || name == "tail") {
    CheckArgs(call, 1, 2);
    const Set set = set_arg(0);
    const double wanted = call.args.size() == 2 ? ToNumber(Evaluate(call.args[1], context), context, call.args[1]->pos) : 1;
    // The set size is passed along because the iterator arithmetic below needs n to stay within
    // it.
    const std::size_t n = CountOf(wanted, set.size());
    return Value::OfSet(name == "head" ? Set(set.begin(), set.begin() + n) : Set(set.end() - n, set.end()));
  }
  if (name == "distinct") {
    CheckArgs(call, 1, 1);
    return Value::OfSet(Distinct(set_arg(0)));
  }
  if (name == "hierarchize") {
    CheckArgs(call, 1, 2);
    const std::string order = LowerAscii(flag_arg(1));
    if (!order.empty() && order != "pre" && order != "post") Fail("Hierarchize accepts PRE or POST", call.args[1]->pos);
    Set set = set_arg(0);
    // POST puts children before their parent: a member sorts by the end of its subtree, the
    // deeper of two members with the same end first.
    auto stored_key = [&](const Member& m) -> double {
      // The root goes before id 0 in the normal order and after every other key for POST.
      if (m.IsRoot()) return order == "post" ? 1e18 : -1.0;
      if (order != "post" || m.IsNull() || m.dimension == MeasuresDimension()) return static_cast<double>(m.id);
      const Dimension& dim = cube_.GetDimension(m.dimension);
      // Say a parent at level 0 has ids 0 to 3 below and including itself, so its subtree ends at
      // 4 and its key is 4096. Its last child, id 3 at level 1, also ends at 4 and gets 4095, just
      // ahead of the parent. Scaling by 1024 keeps the level from outweighing a different end, as
      // long as levels stay below 1024.
      return static_cast<double>(dim.SubtreeEnd(m.id)) * 1024.0 - dim.MemberLevel(m.id);
    };
    auto key = [&](const Member& m) {
      // Member ids run in hierarchy order; a calculated member follows its parent.
      if (!m.IsCalculated()) return std::make_pair(stored_key(m), 0);
      const Member& parent = calculated_[m.calc].parent;
      // Half a step places the calculated member next to its parent: in the normal order a parent
      // with id 3 gives 3.5, after the parent and before its first child, 4. For POST it falls
      // just before the parent. The second part of the key orders calculated members of one parent
      // by their index.
      return std::make_pair(parent.IsRoot() ? -1.0 : stored_key(parent) + (order == "post" ? -0.5 : 0.5), m.calc + 1);
    };
    std::stable_sort(set.begin(), set.end(), [&](const Tuple& a, const Tuple& b) {
      // The first position where the keys differ decides; tuples equal throughout keep their input
      // order through the stable sort.
      for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (key(a[i]) != key(b[i])) return key(a[i]) < key(b[i]);
      }
      return false;
    });
    return Value::OfSet(std::move(set));
  }
  if (name == "order") {
    CheckArgs(call, 2, 3);
    // OrderSet takes the flag as a view, and the temporary string returned by flag_arg lives until
    // this call has finished.
    return Value::OfSet(OrderSet(set_arg(0), call.args[1], flag_arg(2), context));
  }
  if (name == "topcount" || name == "bottomcount" || name == "toppercent" || name == "bottompercent" ||
      name == "topsum" || name == "bottomsum") {
    return Value::OfSet(TopBottom(name, call, context));
  }
  if (name == "filter") {
    CheckArgs(call, 2, 2);
    const Set set = set_arg(0);
    // The condition is evaluated for all tuples in one go, and the tuples are then picked by
    // matching index.
    const std::vector<Scalar> keep = ValuesOver(set, call.args[1], context);
    Set out;
    for (std::size_t i = 0; i < set.size(); ++i) {
      if (IsTrue(keep[i])) out.push_back(set[i]);
    }
    return Value::OfSet(std::move(out));
  }
  if (name == "generate") {
    CheckArgs(call, 2, 3);
    const Set outer = set_arg(0);
    const bool all = call.args.size() == 3 && IsWord(*call.args[2], "ALL");
    Set set;
    std::string text;
    bool text_mode = false;
    for (std::size_t i = 0; i < outer.size(); ++i) {
      const Coordinate inner = With(context, outer[i]);
      const Value item = Evaluate(call.args[1], inner);
      // What the second argument yields decides the mode. Sets are appended and combined; scalars
      // are joined as text, with the third argument as separator instead of the ALL flag.
      if (item.kind == Value::Kind::kScalar) {
        text_mode = true;
        // The separator is evaluated in the outer context and goes before every item but the
        // first: items A, B, C with ", " give "A, B, C".
        if (i > 0 && call.args.size() == 3) text += ToText(Evaluate(call.args[2], context), context);
        text += ToText(item, inner);
        continue;
      }
      AppendChecked(set, ToSet(item, call.args[1]->pos), call.pos);
    }
    if (text_mode) return Value::Of(Scalar::Text(text));
    return Value::OfSet(all ? std::move(set) : Distinct(set));
  }
  if (name == "descendants") {
    CheckArgs(call, 1, 3);
    const Member member = member_arg(0);
    // With this flag every depth is taken, so the 0 has no effect and the result is the member
    // with its whole subtree.
    if (call.args.size() == 1) return Value::OfSet(Descendants(member, 0, "self_before_after"));
    const Value where = Evaluate(call.args[1], context);
    if (where.kind == Value::Kind::kLevel && where.dimension != member.dimension) {
      Fail("The level and the member of Descendants belong to different dimensions", call.args[1]->pos);
    }
    // A level gives an absolute depth, while a number counts steps down from the member: a member
    // at depth 1 with 2 means depth 3.
    const int depth = where.kind == Value::Kind::kLevel
                          ? where.level
                          : LevelDepth(member) + ClampInt(ToNumber(where, context, call.args[1]->pos));
    const std::string flag = flag_arg(2);
    // Checked before the walk so that the error carries the position of the flag in the query.
    if (!flag.empty() && std::find(std::begin(kDescendantsFlags), std::end(kDescendantsFlags), LowerAscii(flag)) ==
                             std::end(kDescendantsFlags)) {
      Fail("Descendants does not know the flag " + flag, call.args[2]->pos);
    }
    return Value::OfSet(Descendants(member, depth, flag));
  }
  if (name == "ancestor") {
    CheckArgs(call, 2, 2);
    const Member member = member_arg(0);
    const Value where = Evaluate(call.args[1], context);
    // As in Descendants, but a number counts upwards: from depth 3, 1 means depth 2. A number of 0
    // gives the member itself.
    const int depth = where.kind == Value::Kind::kLevel
                          ? where.level
                          : LevelDepth(member) - ClampInt(ToNumber(where, context, call.args[1]->pos));
    return Value::OfMember(AncestorAt(member, depth));
  }
  if (name == "aggregate" || name == "sum" || name == "avg" || name == "count" || name == "min" || name == "max") {
    return Value::Of(AggregateOver(name, call, context));
  }
  if (name == "isleaf") {
    CheckArgs(call, 1, 1);
    return Value::Of(Scalar::Bool(IsLeaf(member_arg(0))));
  }
  if (name == "isempty") {
    CheckArgs(call, 1, 1);
    return Value::Of(Scalar::Bool(ToScalar(Evaluate(call.args[0], context), context).IsEmpty()));
  }
  if (name == "iif") {
    CheckArgs(call, 3, 3);
    const Scalar condition = ToScalar(Evaluate(call.args[0], context), context);
    // A condition that failed is returned as the result instead of counting as false and picking
    // the third argument.
    if (condition.IsError()) return Value::Of(condition);
    // Only the chosen argument is evaluated, and it is returned as it is, so IIf can yield a
    // member or a set as well as a number.
    return Evaluate(call.args[IsTrue(condition) ? 1 : 2], context);
  }
  if (name == "coalesceempty") {
    CheckArgs(call, 2, 64);
    // Arguments are evaluated one at a time and the first that is not empty ends the search,
    // leaving the later ones unevaluated.
    for (const ExprPtr& arg : call.args) {
      Scalar value = ToScalar(Evaluate(arg, context), context);
      if (!value.IsEmpty()) return Value::Of(std::move(value));
    }
    return {};
  }
  // Each group is asked in turn, and a result without a value passes the name on to the next.
  // Names matched above have already returned, so a group cannot override them.
  for (auto group : {&Evaluator::EvaluateTimeCall, &Evaluator::EvaluateStatisticCall, &Evaluator::EvaluateSetCall,
                     &Evaluator::EvaluateTextCall}) {
    if (CallResult result = (this->*group)(name, call, context)) return std::move(*result);
  }
  Fail("Unknown function " + call.text, call.pos);
}

// ---- member functions after a dot ----

Value Evaluator::EvaluateProperty(const Expr& expr, const Coordinate& context) {
  // Handles what follows the dot. args[0] is the object before it, so the function's own arguments
  // start at index 1. Levels, sets and tuples are dealt with first, then functions that need just
  // a dimension, and last those that need a member; the same name can mean something else at each
  // stage.
  const std::string name = LowerAscii(expr.text);
  const Value object = Evaluate(expr.args[0], context);
  const SourcePos pos = expr.pos;
  auto number_arg = [&](std::size_t i) {
    if (expr.args.size() <= i) Fail(expr.text + " needs an argument", pos);
    return ToNumber(Evaluate(expr.args[i], context), context, expr.args[i]->pos);
  };
  // A dimension or level names its dimension directly; anything else must convert to a member
  // first, and fails here if it cannot.
  auto dimension_of = [&]() {
    if (object.kind == Value::Kind::kDimension || object.kind == Value::Kind::kLevel) return object.dimension;
    return ToMember(object, pos).dimension;
  };
  if (object.kind == Value::Kind::kLevel) {
    if (name == "members" || name == "allmembers") {
      // Kept for the query: a report asks for the same level once per cell (Rank, Filter, ...).
      auto& shared = level_sets_[{object.dimension, object.level}];
      if (!shared) shared = std::make_shared<const Set>(LevelMembers(object.dimension, object.level));
      return Value::OfSharedSet(shared);
    }
    if (name == "ordinal") return Value::Of(Scalar::Number(object.level, true));
    // Measures have no Level object to ask, so these names fall through to the general handling
    // below.
    if (object.dimension != MeasuresDimension()) {
      const Level& level = cube_.GetDimension(object.dimension).GetLevel(object.level);
      if (name == "name" || name == "caption") return Value::Of(Scalar::Text(ToUtf8(level.name)));
      if (name == "uniquename") return Value::Of(Scalar::Text(ToUtf8(level.unique_name)));
    }
  }
  if (object.kind == Value::Kind::kSet || object.kind == Value::Kind::kTuple) {
    if (name == "count") {
      return Value::Of(Scalar::Number(static_cast<double>(object.kind == Value::Kind::kSet ? object.set->size() : object.tuple.size()), true));
    }
    if (name == "item") {
      const double at = number_arg(1);
      if (object.kind == Value::Kind::kSet) {
        if (at >= 0 && at < static_cast<double>(object.set->size())) {
          return Value::OfTuple((*object.set)[static_cast<std::size_t>(at)]);
        }
        // Past the end: a tuple of missing members shaped like the set's, whose cell is empty.
        if (object.set->empty()) return Value::OfSet({});
        Tuple missing;
        for (const Member& member : object.set->front()) missing.push_back(Member::Null(member.dimension));
        return Value::OfTuple(std::move(missing));
      }
      // A tuple has no missing members to offer, so a bad index fails here, unlike for a set.
      // Written as a negated range test, the condition also catches a NaN index.
      if (!(at >= 0 && at < static_cast<double>(object.tuple.size()))) Fail("Item is outside the tuple", pos);
      return Value::OfMember(object.tuple[static_cast<std::size_t>(at)]);
    }
    if (name == "value") return Value::Of(ToScalar(object, context));
  }
  if (name == "currentmember") return Value::OfMember(context[dimension_of()]);
  if (name == "defaultmember") return Value::OfMember(DefaultMember(dimension_of()));
  if (name == "dimension" || name == "hierarchy") return Value::OfDimension(dimension_of());
  if (name == "members" || name == "allmembers") {
    if (object.kind != Value::Kind::kDimension) Fail(".Members needs a dimension or a level", pos);
    Set set = Members(object.dimension);
    if (name == "allmembers") {
      // Calculated members are appended behind the stored ones. They carry no stored id, only
      // their index in calculated_.
      for (std::size_t i = 0; i < calculated_.size(); ++i) {
        if (calculated_[i].dimension == object.dimension) set.push_back({{object.dimension, kNoMember, static_cast<int>(i)}});
      }
    }
    return Value::OfSet(std::move(set));
  }
  if (name == "levels") {
    const int dimension = dimension_of();
    const double at = number_arg(1);
    // Measures count as having one level, so only index 0 is accepted for them.
    const int count = dimension == MeasuresDimension() ? 1 : cube_.GetDimension(dimension).LevelCount();
    if (!(at >= 0 && at < count)) Fail("The dimension has no level " + ToText(Value::Of(Scalar::Number(at)), context), pos);
    return Value::OfLevel(dimension, static_cast<int>(at));
  }
  // Has to come before the conversion to a member below, after which these names refer to a member
  // and not to the dimension.
  if (object.kind == Value::Kind::kDimension && (name == "name" || name == "uniquename" || name == "caption")) {
    const std::u16string text = name == "uniquename" ? Bracket(DimensionName(object.dimension)) : DimensionName(object.dimension);
    return Value::Of(Scalar::Text(ToUtf8(text)));
  }
  if (name == "value") return Value::Of(ToScalar(object, context));
  // Everything from here on works on a single member, so an object that cannot become one fails at
  // this point.
  const Member member = ToMember(object, pos);
  if (name == "children") return Value::OfSet(Children(member));
  if (name == "parent") return Value::OfMember(ParentOf(member));
  if (name == "firstchild" || name == "lastchild") {
    const Set children = Children(member);
    // Having no children gives a null member rather than a failure, so a longer chain of member
    // functions can carry on from it.
    if (children.empty()) return Value::OfMember(Member::Null(member.dimension));
    return Value::OfMember(name == "firstchild" ? children.front()[0] : children.back()[0]);
  }
  if (name == "siblings") return Value::OfSet(Siblings(member));
  if (name == "firstsibling" || name == "lastsibling") {
    const Set siblings = Siblings(member);
    return Value::OfMember(name == "firstsibling" ? siblings.front()[0] : siblings.back()[0]);
  }
  if (name == "prevmember") return Value::OfMember(Cousin(member, -1));
  if (name == "nextmember") return Value::OfMember(Cousin(member, 1));
  // Lag is Lead with the sign turned: Lag(2) moves two places back along the level, and Lag(-2)
  // two places forward.
  if (name == "lag") return Value::OfMember(Cousin(member, -ClampInt(number_arg(1))));
  if (name == "lead") return Value::OfMember(Cousin(member, ClampInt(number_arg(1))));
  if (name == "level") return Value::OfLevel(member.dimension, LevelDepth(member));
  if (name == "name" || name == "caption") return Value::Of(Scalar::Text(ToUtf8(MemberName(member))));
  if (name == "uniquename") return Value::Of(Scalar::Text(ToUtf8(MemberUniqueName(member))));
  if (name == "ordinal") return Value::Of(*MemberProperty(member, "MEMBER_ORDINAL"));  // hierarchy order
  if (name == "properties") {
    if (expr.args.size() < 2 || expr.args.size() > 3) Fail("Properties needs the name of a property", pos);
    const std::string property = ToText(Evaluate(expr.args[1], context), context);
    // Tested before the lookup so that a missing member gives an empty value instead of the error
    // for an unknown property.
    if (member.IsNull()) return Value::Of({});
    std::optional<Scalar> value = MemberProperty(member, property);
    if (!value) Fail("The member " + MemberText(member) + " has no property '" + property + "'", expr.args[1]->pos);
    return Value::Of(std::move(*value));
  }
  Fail("Unknown member function ." + expr.text, pos);
}

}  // namespace pelmaris::olap::mdx

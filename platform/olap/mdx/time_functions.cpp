// Time series: periods to date, parallel periods, opening and closing periods, cousins.
// A member that has no answer (a period before the first, a level below the member) gives
// the empty member or set, whose cells are empty, never an error.
#include "platform/olap/mdx/call_support.h"
#include "platform/olap/mdx/evaluator.h"
#include "platform/olap/mdx/parser.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap::mdx {

namespace {

struct ToDate {
  std::string_view name;
  LevelType level;
  const char* level_word;
};
constexpr ToDate kToDate[] = {{"ytd", LevelType::kYear, "year"},
                              {"qtd", LevelType::kQuarter, "quarter"},
                              {"mtd", LevelType::kMonth, "month"},
                              {"wtd", LevelType::kWeek, "week"}};

bool Usable(const Member& member) { return !member.IsNull() && !member.IsCalculated() && !member.IsRoot(); }

}  // namespace

// The member argument, or the current member of the cube's first time dimension.
Member Evaluator::TimeMemberArg(const Expr& call, std::size_t index, const Coordinate& context) {
  if (Given(call, index)) return MemberArg(call, index, context);
  for (int d = 0; d < cube_.DimensionCount(); ++d) {
    if (cube_.GetDimension(d).Type() == DimensionType::kTime) return context[d];
  }
  Fail(call.text + " needs a member: the cube has no time dimension", call.pos);
}

// A level argument of the member's dimension, as its depth.
int Evaluator::LevelArg(const Expr& call, std::size_t index, const Coordinate& context, int dimension) {
  const Value level = Evaluate(call.args[index], context);
  if (level.kind != Value::Kind::kLevel) Fail(call.text + " needs a level here", call.args[index]->pos);
  if (level.dimension != dimension) {
    Fail("The level and the member of " + call.text + " belong to different dimensions", call.args[index]->pos);
  }
  return level.level;
}

int Evaluator::LevelOfType(int dimension, LevelType type, const char* level_word, const Expr& call) const {
  if (dimension != MeasuresDimension()) {
    const Dimension& dim = cube_.GetDimension(dimension);
    for (int depth = 0; depth < dim.LevelCount(); ++depth) {
      if (dim.GetLevel(depth).type == type) return depth;
    }
  }
  Fail(call.text + " needs a " + level_word + " level, which the dimension [" + ToUtf8(DimensionName(dimension)) +
           "] does not have",
       call.pos);
}

// From the first member under the member's ancestor at depth (on the member's level) to the
// member itself.
Set Evaluator::PeriodsToDate(const Member& member, int depth) const {
  if (!Usable(member) || member.dimension == MeasuresDimension() || depth > LevelDepth(member)) return {};
  const Member ancestor = AncestorAt(member, depth);
  if (ancestor.IsNull()) return {};
  const Dimension& dim = cube_.GetDimension(member.dimension);
  const int level = dim.MemberLevel(member.id);
  Set set;
  for (MemberId id = ancestor.id; id <= member.id; ++id) {
    if (dim.MemberLevel(id) == level) set.push_back({{member.dimension, id, -1}});
  }
  return set;
}

// The member at the same place under another ancestor: the n-th member of its level under
// its own ancestor gives the n-th under the other.
Member Evaluator::CousinUnder(const Member& member, const Member& ancestor) const {
  const Member none = Member::Null(member.dimension);
  if (!Usable(member) || ancestor.IsNull() || ancestor.IsCalculated() || ancestor.dimension != member.dimension ||
      member.dimension == MeasuresDimension()) {
    return none;
  }
  const int depth = LevelDepth(member);
  const int ancestor_depth = ancestor.IsRoot() ? -1 : LevelDepth(ancestor);
  if (ancestor_depth > depth) return none;
  const Member own = ancestor.IsRoot() ? ancestor : AncestorAt(member, ancestor_depth);
  const Set mine = Descendants(own, depth, "self");
  const auto at = std::find(mine.begin(), mine.end(), Tuple{member});
  const Set theirs = Descendants(ancestor, depth, "self");
  const auto index = static_cast<std::size_t>(at - mine.begin());
  return index < theirs.size() ? theirs[index][0] : none;
}

Evaluator::CallResult Evaluator::EvaluateTimeCall(const std::string& name, const Expr& call,
                                                   const Coordinate& context) {
  for (const ToDate& to_date : kToDate) {
    if (name != to_date.name) continue;
    CheckArgs(call, 0, 1);
    const Member member = TimeMemberArg(call, 0, context);
    if (member.IsNull()) return Value::OfSet({});
    return Value::OfSet(PeriodsToDate(member, LevelOfType(member.dimension, to_date.level, to_date.level_word, call)));
  }
  if (name == "periodstodate") {
    CheckArgs(call, 0, 2);
    const Member member = TimeMemberArg(call, 1, context);
    const int depth = Given(call, 0) ? LevelArg(call, 0, context, member.dimension) : LevelDepth(member) - 1;
    return Value::OfSet(PeriodsToDate(member, depth));
  }
  if (name == "parallelperiod") {
    CheckArgs(call, 0, 3);
    const Member member = TimeMemberArg(call, 2, context);
    const int depth = Given(call, 0) ? LevelArg(call, 0, context, member.dimension) : LevelDepth(member) - 1;
    const int lag = Given(call, 1) ? ClampInt(NumberArg(call, 1, context)) : 1;
    if (!Usable(member) || depth < 0 || depth > LevelDepth(member)) return Value::OfMember(Member::Null(member.dimension));
    const Member ancestor = AncestorAt(member, depth);
    return Value::OfMember(CousinUnder(member, Cousin(ancestor, -lag)));
  }
  if (name == "openingperiod" || name == "closingperiod") {
    CheckArgs(call, 0, 2);
    const Member member = TimeMemberArg(call, 1, context);
    const int depth = Given(call, 0) ? LevelArg(call, 0, context, member.dimension) : LevelDepth(member) + 1;
    if (member.IsNull() || member.IsCalculated() || depth < LevelDepth(member)) {
      return Value::OfMember(Member::Null(member.dimension));
    }
    const Set under = Descendants(member, depth, "self");
    if (under.empty()) return Value::OfMember(Member::Null(member.dimension));
    return Value::OfMember(name == "openingperiod" ? under.front()[0] : under.back()[0]);
  }
  if (name == "lastperiods") {
    CheckArgs(call, 1, 2);
    const int count = ClampInt(NumberArg(call, 0, context));
    const Member member = TimeMemberArg(call, 1, context);
    if (count == 0 || !Usable(member)) return Value::OfSet({});
    // A range past either end of the level stops at that end.
    if (count > 0) return Value::OfSet(Range(Cousin(member, -(count - 1)), member, call.pos));
    return Value::OfSet(Range(member, Cousin(member, -count - 1), call.pos));
  }
  if (name == "cousin") {
    CheckArgs(call, 2, 2);
    return Value::OfMember(CousinUnder(MemberArg(call, 0, context), MemberArg(call, 1, context)));
  }
  return std::nullopt;
}

}  // namespace pelmaris::olap::mdx

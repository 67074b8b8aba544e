// Texts to members, tuples, sets and values and back, and the member tests (IsAncestor,
// IsSibling, IsGeneration).
#include "platform/olap/mdx/call_support.h"
#include "platform/olap/mdx/evaluator.h"
#include "platform/olap/mdx/parser.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap::mdx {

namespace {

enum class Wanted { kMember, kTuple, kSet, kValue };

struct FromText {
  std::string_view name;
  Wanted wanted;
  const char* what;
};
constexpr FromText kFromText[] = {{"strtomember", Wanted::kMember, "a member"},
                                  {"strtotuple", Wanted::kTuple, "a tuple"},
                                  {"strtoset", Wanted::kSet, "a set"},
                                  {"strtovalue", Wanted::kValue, "a value"}};

}  // namespace

Evaluator::CallResult Evaluator::EvaluateTextCall(const std::string& name, const Expr& call, const Coordinate& context) {
  for (const FromText& from : kFromText) {
    if (name != from.name) continue;
    CheckArgs(call, 1, 2);  // a second argument (CONSTRAINED) only narrows what a text may hold
    const std::string text = ToText(Evaluate(call.args[0], context), context);
    try {
      // Parsed once per query: the same text comes back for every cell.
      ExprPtr& parsed = parsed_texts_[text];
      if (!parsed) parsed = ParseExpression(text);
      const Value value = Evaluate(parsed, context);
      switch (from.wanted) {
        case Wanted::kMember: return Value::OfMember(ToMember(value, call.pos));
        case Wanted::kTuple: return Value::OfTuple(ToTuple(value, call.pos));
        case Wanted::kSet: return Value::OfSet(ToSet(value, call.pos));
        case Wanted::kValue: return Value::Of(ToScalar(value, context));
      }
    } catch (const MdxError& error) {
      parsed_texts_.erase(text);
      throw MdxError(call.text + " cannot turn '" + text + "' into " + from.what + Where(call.pos) + ": " + error.what());
    }
  }
  if (name == "membertostr") {
    CheckArgs(call, 1, 1);
    return Value::Of(Scalar::Text(MemberText(MemberArg(call, 0, context))));
  }
  auto tuple_text = [&](const Tuple& tuple) {
    if (tuple.size() == 1) return MemberText(tuple[0]);
    std::string text = "(";
    for (std::size_t i = 0; i < tuple.size(); ++i) text += (i ? ", " : "") + MemberText(tuple[i]);
    return text + ")";
  };
  if (name == "tupletostr") {
    CheckArgs(call, 1, 1);
    return Value::Of(Scalar::Text(tuple_text(ToTuple(Evaluate(call.args[0], context), call.args[0]->pos))));
  }
  if (name == "settostr") {
    CheckArgs(call, 1, 1);
    std::string text = "{";
    const Set set = SetArg(call, 0, context);
    for (std::size_t i = 0; i < set.size(); ++i) text += (i ? ", " : "") + tuple_text(set[i]);
    return Value::Of(Scalar::Text(text + "}"));
  }
  if (name == "isancestor") {
    CheckArgs(call, 2, 2);
    return Value::Of(Scalar::Bool(IsAncestorOf(MemberArg(call, 0, context), MemberArg(call, 1, context))));
  }
  if (name == "issibling") {
    CheckArgs(call, 2, 2);
    const Member a = MemberArg(call, 0, context), b = MemberArg(call, 1, context);
    const bool same_parent = a.dimension == b.dimension && !a.IsNull() && !b.IsNull() && ParentOf(a) == ParentOf(b);
    return Value::Of(Scalar::Bool(same_parent));
  }
  if (name == "isgeneration") {
    CheckArgs(call, 2, 2);
    const Member member = MemberArg(call, 0, context);
    const int generation = ClampInt(NumberArg(call, 1, context));
    return Value::Of(Scalar::Bool(IsGeneration(member, generation)));
  }
  return std::nullopt;
}

// Generation 0 is the leaves; a member is of generation n when a leaf lies n levels below it.
bool Evaluator::IsGeneration(const Member& member, int generation) const {
  if (generation < 0 || member.IsNull()) return false;
  if (member.IsCalculated() || member.dimension == MeasuresDimension() || member.IsRoot()) {
    return generation == 0 && IsLeaf(member);
  }
  const Dimension& dim = cube_.GetDimension(member.dimension);
  const int own = dim.MemberLevel(member.id);
  for (MemberId id = member.id; id < dim.SubtreeEnd(member.id); ++id) {
    if (dim.IsLeaf(id) && dim.MemberLevel(id) - own == generation) return true;
  }
  return false;
}

}  // namespace pelmaris::olap::mdx

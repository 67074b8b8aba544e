#include "platform/olap/mdx/evaluator.h"

#include <algorithm>

#include "platform/olap/mdx/call_support.h"
#include "platform/olap/mdx/lexer.h"
#include "platform/olap/mdx/parser.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap::mdx {

using olap::EqualsNoCase;  // the UTF-16 overload beside ours

namespace {

std::string SegmentText(const std::vector<NameSegment>& segments) {
  std::string text;
  for (const NameSegment& segment : segments) {
    if (!text.empty()) text += ".";
    if (segment.key) text += "&";
    std::string escaped;
    for (char ch : segment.text) escaped += ch == ']' ? std::string("]]") : std::string(1, ch);
    text += "[" + escaped + "]";
  }
  return text;
}

}  // namespace

std::string Where(SourcePos pos) {
  return " (line " + std::to_string(pos.line) + ", column " + std::to_string(pos.column) + ")";
}

bool IsTrue(const Scalar& scalar) {
  return scalar.IsNumeric() && scalar.number != 0;
}

// ---- construction: calculated members of the query, then of the cube ----

Evaluator::Evaluator(const Cube& cube, const Query& query)
    : cube_(cube), query_(query), cache_(cube), named_sets_(query.sets.size()) {
  for (const Measure& measure : cube.Measures()) measure_formats_.push_back(ToUtf8(measure.format_string));
  for (const CalculatedMemberDef& def : query.members) {
    std::vector<NameSegment> name = def.name;
    if (name.size() > 2 && EqualsNoCase(ToUtf8(cube.Name()), name[0].text)) name.erase(name.begin());
    const int dimension = name.size() >= 2 ? FindDimensionNamed(name[0].text) : -1;
    if (dimension < 0) {
      throw MdxError("The calculated member " + SegmentText(def.name) +
                     " must begin with the name of a dimension, such as [Measures].");
    }
    CalculatedDef calc;
    calc.dimension = dimension;
    calc.name = name.back().text;
    calc.parent = {dimension, kNoMember, -1};
    if (name.size() > 2) {
      auto parent_expr = std::make_shared<Expr>();
      parent_expr->kind = ExprKind::kName;
      parent_expr->pos = def.pos;
      parent_expr->segments.assign(name.begin(), name.end() - 1);
      calc.parent = ToMember(ResolveSegments(*parent_expr), def.pos);
    }
    calc.unique_name = (calc.parent.IsRoot() ? Bracket(DimensionName(dimension)) : MemberUniqueName(calc.parent)) +
                       u"." + Bracket(FromUtf8(calc.name));
    calc.formula = def.formula;
    calc.format_string = def.format_string;
    calc.solve_order = def.solve_order;
    calculated_.push_back(std::move(calc));
  }
  for (const CalculatedMember& member : cube.CalculatedMembers()) {
    int dimension = -1;
    for (const Token& token : Tokenize(ToUtf8(member.parent_path))) {
      if (token.kind != TokenKind::kBracketed && token.kind != TokenKind::kIdentifier) continue;
      const int found = FindDimensionNamed(token.text);
      if (found >= 0) dimension = found;
    }
    if (dimension < 0) dimension = MeasuresDimension();
    const std::string name = ToUtf8(member.name);
    const bool redefined = std::any_of(calculated_.begin(), calculated_.end(), [&](const CalculatedDef& calc) {
      return calc.dimension == dimension && calc.name == name;
    });
    if (redefined) continue;  // the query's own definition of the very name wins
    CalculatedDef calc;
    calc.dimension = dimension;
    calc.name = name;
    calc.parent = {dimension, kNoMember, -1};
    calc.unique_name = Bracket(DimensionName(dimension)) + u"." + Bracket(member.name);
    calc.formula_text = MdxText(member.expression);
    calc.format_string = ToUtf8(member.format_string);
    calculated_.push_back(std::move(calc));
  }
}

// ---- members ----

Member Evaluator::DefaultMember(int dimension) const {
  if (dimension == MeasuresDimension()) {
    const auto& measures = cube_.Measures();
    for (std::size_t i = 0; i < measures.size(); ++i) {
      if (!measures[i].hidden) return {dimension, static_cast<MemberId>(i), -1};
    }
    return measures.empty() ? Member{dimension, kNoMember, -1} : Member{dimension, 0, -1};
  }
  const Dimension& dim = cube_.GetDimension(dimension);
  return {dimension, dim.HasAllLevel() ? dim.AllMember() : kNoMember, -1};
}

Coordinate Evaluator::With(const Coordinate& context, const Tuple& tuple) const {
  Coordinate out = context;
  for (const Member& member : tuple) out[member.dimension] = member;
  return out;
}

std::u16string Evaluator::DimensionName(int dimension) const {
  if (dimension == MeasuresDimension()) return std::u16string(kMeasuresName);
  return std::u16string(cube_.GetDimension(dimension).Name());
}

std::u16string Evaluator::MemberName(const Member& member) const {
  if (member.IsCalculated()) return FromUtf8(calculated_[member.calc].name);
  if (member.IsRoot() || member.IsNull()) return DimensionName(member.dimension);
  if (member.dimension == MeasuresDimension()) return cube_.Measures()[member.id].name;
  return std::u16string(cube_.GetDimension(member.dimension).MemberName(member.id));
}

std::u16string Evaluator::MemberUniqueName(const Member& member) const {
  if (member.IsCalculated()) return calculated_[member.calc].unique_name;
  if (member.IsRoot() || member.IsNull()) return Bracket(DimensionName(member.dimension));
  if (member.dimension == MeasuresDimension()) {
    return Bracket(kMeasuresName) + u"." + Bracket(cube_.Measures()[member.id].name);
  }
  return cube_.GetDimension(member.dimension).MemberUniqueName(member.id);
}

std::string Evaluator::MemberText(const Member& member) const { return ToUtf8(MemberUniqueName(member)); }

int Evaluator::LevelDepth(const Member& member) const {
  if (member.IsCalculated()) {
    const Member& parent = calculated_[member.calc].parent;
    return parent.IsRoot() ? 0 : LevelDepth(parent) + 1;
  }
  if (member.IsRoot() || member.IsNull() || member.dimension == MeasuresDimension()) return 0;
  return cube_.GetDimension(member.dimension).MemberLevel(member.id);
}

std::u16string Evaluator::LevelName(const Member& member) const {
  if (member.dimension == MeasuresDimension()) return std::u16string(kMeasuresLevelName);
  const Dimension& dim = cube_.GetDimension(member.dimension);
  const int depth = LevelDepth(member);
  if (member.IsRoot() || depth >= dim.LevelCount()) return {};
  return dim.GetLevel(depth).name;
}

std::size_t Evaluator::ChildCount(const Member& member) const {
  if (member.IsCalculated() || member.IsNull()) return 0;
  if (member.IsRoot()) return Children(member).size();
  if (member.dimension == MeasuresDimension()) return 0;
  return cube_.GetDimension(member.dimension).ChildCount(member.id);
}

Member Evaluator::ParentOf(const Member& member) const {
  const Member root{member.dimension, kNoMember, -1};
  if (member.IsCalculated()) return calculated_[member.calc].parent;
  if (member.IsRoot() || member.IsNull()) return Member::Null(member.dimension);
  if (member.dimension == MeasuresDimension()) return root;
  const MemberId parent = cube_.GetDimension(member.dimension).Parent(member.id);
  return parent == kNoMember ? Member::Null(member.dimension) : Member{member.dimension, parent, -1};
}

bool Evaluator::IsLeaf(const Member& member) const {
  if (member.IsCalculated() || member.IsNull()) return true;
  if (member.IsRoot()) return Children(member).empty();
  if (member.dimension == MeasuresDimension()) return true;
  return cube_.GetDimension(member.dimension).IsLeaf(member.id);
}

namespace {

// Intrinsic member properties; the MEMBER_ forms name the same values.
enum class Intrinsic { kKey, kName, kCaption, kUniqueName, kLevelNumber, kLevelUniqueName, kParentUniqueName,
                       kChildrenCardinality, kOrdinal };

std::optional<Intrinsic> FindIntrinsic(std::string_view name) {
  static constexpr std::pair<std::string_view, Intrinsic> kNames[] = {
      {"KEY", Intrinsic::kKey},
      {"MEMBER_KEY", Intrinsic::kKey},
      {"NAME", Intrinsic::kName},
      {"MEMBER_NAME", Intrinsic::kName},
      {"CAPTION", Intrinsic::kCaption},
      {"MEMBER_CAPTION", Intrinsic::kCaption},
      {"UNIQUE_NAME", Intrinsic::kUniqueName},
      {"MEMBER_UNIQUE_NAME", Intrinsic::kUniqueName},
      {"LEVEL_NUMBER", Intrinsic::kLevelNumber},
      {"LEVEL_UNIQUE_NAME", Intrinsic::kLevelUniqueName},
      {"PARENT_UNIQUE_NAME", Intrinsic::kParentUniqueName},
      {"CHILDREN_CARDINALITY", Intrinsic::kChildrenCardinality},
      {"MEMBER_ORDINAL", Intrinsic::kOrdinal},
  };
  for (const auto& [text, which] : kNames) {
    if (mdx::EqualsNoCase(text, name)) return which;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Scalar> Evaluator::MemberProperty(const Member& member, std::string_view name) const {
  const bool stored = !member.IsCalculated() && !member.IsRoot() && !member.IsNull();
  const bool in_dimension = stored && member.dimension != MeasuresDimension();
  if (const std::optional<Intrinsic> which = FindIntrinsic(name)) {
    switch (*which) {
      case Intrinsic::kKey:
        if (in_dimension) return Scalar::Text(ToUtf8(cube_.GetDimension(member.dimension).MemberKey(member.id)));
        return Scalar::Text(ToUtf8(MemberName(member)));
      case Intrinsic::kName:
      case Intrinsic::kCaption: return Scalar::Text(ToUtf8(MemberName(member)));
      case Intrinsic::kUniqueName: return Scalar::Text(MemberText(member));
      case Intrinsic::kLevelNumber: return Scalar::Number(LevelDepth(member), true);
      case Intrinsic::kLevelUniqueName: {
        if (!in_dimension) return Scalar::Text(ToUtf8(Bracket(DimensionName(member.dimension)) + u"." + Bracket(LevelName(member))));
        const Dimension& dim = cube_.GetDimension(member.dimension);
        return Scalar::Text(ToUtf8(dim.GetLevel(dim.MemberLevel(member.id)).unique_name));
      }
      case Intrinsic::kParentUniqueName: {
        const Member parent = ParentOf(member);
        return Scalar::Text(parent.IsNull() || parent.IsRoot() ? std::string() : MemberText(parent));
      }
      case Intrinsic::kChildrenCardinality: return Scalar::Number(static_cast<double>(ChildCount(member)), true);
      case Intrinsic::kOrdinal: return Scalar::Number(stored ? static_cast<double>(member.id) : -1.0, true);
    }
  }
  if (!in_dimension) return std::nullopt;
  const Dimension& dim = cube_.GetDimension(member.dimension);
  const auto& names = dim.GetLevel(dim.MemberLevel(member.id)).property_names;
  const std::u16string wide = FromUtf8(name);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (EqualsNoCase(names[i], wide)) return Scalar::Text(ToUtf8(dim.PropertyValue(member.id, static_cast<int>(i))));
  }
  return std::nullopt;
}

bool Evaluator::LevelsHaveProperty(int dimension, std::string_view name) const {
  if (FindIntrinsic(name)) return true;
  if (dimension == MeasuresDimension()) return false;
  const Dimension& dim = cube_.GetDimension(dimension);
  const std::u16string wide = FromUtf8(name);
  for (int depth = 0; depth < dim.LevelCount(); ++depth) {
    for (const std::u16string& property : dim.GetLevel(depth).property_names) {
      if (EqualsNoCase(property, wide)) return true;
    }
  }
  return false;
}

// ---- names ----
//
// Every name goes through one NameChoice over all it may mean where it stands, offered in
// order of precedence; see NameChoice for the rule.

int Evaluator::FindDimensionNamed(std::string_view name) const {
  NameChoice<NameTarget> choice(FromUtf8(name));
  OfferDimensions(choice);
  const std::optional<NameTarget> found = choice.Pick();
  return found ? found->value.dimension : -1;
}

void Evaluator::OfferDimensions(NameChoice<NameTarget>& choice) const {
  for (int d = 0; d < DimensionCountWithMeasures() && !choice.Settled(); ++d) {
    choice.Offer(DimensionName(d), {Value::OfDimension(d)}, [&] { return Bracket(DimensionName(d)); });
  }
}

void Evaluator::OfferNamedSets(NameChoice<NameTarget>& choice) const {
  for (std::size_t i = 0; i < query_.sets.size() && !choice.Settled(); ++i) {
    const std::u16string name = FromUtf8(query_.sets[i].name);
    choice.Offer(name, {{}, static_cast<int>(i)}, [&] { return Bracket(name); });
  }
}

// The calculated members of `dimension` (-1: of any), under `parent` when it is given.
void Evaluator::OfferCalculated(NameChoice<NameTarget>& choice, int dimension, const Member* parent) const {
  for (std::size_t i = 0; i < calculated_.size() && !choice.Settled(); ++i) {
    const CalculatedDef& calc = calculated_[i];
    if (dimension >= 0 && calc.dimension != dimension) continue;
    if (parent && !(calc.parent == *parent)) continue;
    choice.Offer(FromUtf8(calc.name), {Value::OfMember({calc.dimension, kNoMember, static_cast<int>(i)})},
                 [&] { return calc.unique_name; });
  }
}

void Evaluator::OfferMeasures(NameChoice<NameTarget>& choice) const {
  const auto& measures = cube_.Measures();
  for (std::size_t i = 0; i < measures.size() && !choice.Settled(); ++i) {
    const Member member{MeasuresDimension(), static_cast<MemberId>(i), -1};
    choice.Offer(measures[i].name, {Value::OfMember(member)}, [&] { return MemberUniqueName(member); });
  }
}

// Stored members of `dimension` by their ids.
void Evaluator::OfferMembers(NameChoice<NameTarget>& choice, int dimension, std::span<const MemberId> ids) const {
  const Dimension& dim = cube_.GetDimension(dimension);
  for (std::size_t i = 0; i < ids.size() && !choice.Settled(); ++i) {
    const Member member{dimension, ids[i], -1};
    choice.Offer(dim.MemberName(ids[i]), {Value::OfMember(member)}, [&] { return MemberUniqueName(member); });
  }
}

void Evaluator::OfferLevels(NameChoice<NameTarget>& choice, int dimension) const {
  const Dimension& dim = cube_.GetDimension(dimension);
  for (int depth = 0; depth < dim.LevelCount() && !choice.Settled(); ++depth) {
    choice.Offer(dim.GetLevel(depth).name, {Value::OfLevel(dimension, depth)},
                 [&] { return dim.GetLevel(depth).unique_name; });
  }
}

Value Evaluator::Chosen(const NameChoice<NameTarget>& choice) {
  const std::optional<NameTarget> found = choice.Pick();
  if (!found) return {};
  if (found->named_set >= 0) return Value::OfSharedSet(NamedSet(static_cast<std::size_t>(found->named_set)));
  return found->value;
}

std::shared_ptr<const Set> Evaluator::NamedSet(std::size_t index) {
  std::shared_ptr<const Set>& cached = named_sets_[index];
  if (cached) return cached;
  // A named set is evaluated once, for real, in the slicer's context.
  const bool was_recording = recording_;
  const std::size_t misses = misses_;
  recording_ = false;
  cached = std::make_shared<const Set>();  // a set that names itself sees an empty set, not endless recursion
  auto set = std::make_shared<const Set>(EvaluateSet(query_.sets[index].formula, SlicerCoordinate()));
  recording_ = was_recording;
  misses_ = misses;
  named_sets_[index] = set;
  return set;
}

std::vector<MemberId> Evaluator::ChildIds(int dimension, MemberId parent) const {
  const Dimension& dim = cube_.GetDimension(dimension);
  if (parent == kNoMember) return {dim.TopMembers().begin(), dim.TopMembers().end()};
  std::vector<MemberId> ids;
  for (MemberId child : dim.Children(parent)) ids.push_back(child);
  return ids;
}

MemberId Evaluator::FindByKey(int dimension, std::span<const MemberId> candidates, std::string_view key) const {
  return cube_.GetDimension(dimension).FindAmong(candidates, FromUtf8(key), true);
}

void Evaluator::NotFound(const Expr& expr) const {
  throw MdxError("The name " + SegmentText(expr.segments) + Where(expr.pos) +
                 " names no dimension, level, member or set of the cube '" + ToUtf8(cube_.Name()) + "'.");
}

void Evaluator::CheckNames(const Expr& expr) {
  if (expr.kind == ExprKind::kName) {
    ResolveName(expr);
    return;
  }
  const bool call = expr.kind == ExprKind::kCall;
  for (std::size_t i = 0; i < expr.args.size(); ++i) {
    if (call && i > 0 && IsFlagWord(*expr.args[i])) continue;  // Order(set, value, DESC)
    CheckNames(*expr.args[i]);
  }
}

Value Evaluator::ResolveName(const Expr& expr) {
  if (auto known = resolved_names_.find(&expr); known != resolved_names_.end()) return known->second;
  return resolved_names_.emplace(&expr, ResolveSegments(expr)).first->second;
}

Value Evaluator::ResolveSegments(const Expr& expr) {
  std::size_t next = 0;
  Value current = ResolveFirst(expr.segments, next);
  if (current.kind == Value::Kind::kScalar) NotFound(expr);
  for (; next < expr.segments.size(); ++next) {
    current = Step(current, expr.segments[next]);
    if (current.kind == Value::Kind::kScalar) NotFound(expr);
  }
  return current;
}

// The first name. Before further parts it is what can have parts below it: a dimension or a
// member, or the cube's name before a dimension's. A scalar result means "not found".
Value Evaluator::ResolveFirst(const std::vector<NameSegment>& segments, std::size_t& next) {
  const NameSegment& first = segments[0];
  next = 1;
  if (segments.size() == 1) return ResolveSingle(first);
  if (FindDimensionNamed(first.text) < 0 && EqualsNoCase(FromUtf8(first.text), cube_.Name())) {
    const int inner = FindDimensionNamed(segments[1].text);
    if (inner >= 0) {
      next = 2;
      return Value::OfDimension(inner);
    }
  }
  NameChoice<NameTarget> choice(FromUtf8(first.text));
  OfferDimensions(choice);
  OfferMembersAnywhere(choice);
  return Chosen(choice);
}

// A name on its own: a set, calculated member, dimension, measure or member anywhere in the cube.
Value Evaluator::ResolveSingle(const NameSegment& segment) {
  NameChoice<NameTarget> choice(FromUtf8(segment.text));
  OfferNamedSets(choice);
  OfferCalculated(choice, -1, nullptr);
  OfferDimensions(choice);
  OfferMeasures(choice);
  OfferMembersAnywhere(choice);
  return Chosen(choice);
}

void Evaluator::OfferMembersAnywhere(NameChoice<NameTarget>& choice) const {
  for (int d = 0; d < cube_.DimensionCount() && !choice.Settled(); ++d) {
    OfferMembers(choice, d, cube_.GetDimension(d).MembersNamed(choice.Name()));
  }
}

// One more name part below a dimension, level or member; a scalar result means "not found".
Value Evaluator::Step(const Value& current, const NameSegment& segment) {
  const int dimension = current.dimension >= 0 ? current.dimension
                        : current.tuple.empty() ? -1 : current.tuple[0].dimension;
  if (dimension < 0) return {};
  const bool measures = dimension == MeasuresDimension();
  Member parent{dimension, kNoMember, -1};
  if (current.kind == Value::Kind::kMember && current.tuple.size() == 1) {
    parent = current.tuple[0];
    if (parent.IsCalculated() || parent.IsNull() || (measures && !parent.IsRoot())) return {};
  } else if (current.kind != Value::Kind::kDimension && current.kind != Value::Kind::kLevel) {
    return {};
  }
  if (segment.key && !measures) return StepByKey(current, parent, segment);
  NameChoice<NameTarget> choice(FromUtf8(segment.text));
  // Below a dimension or level the calculated members of the whole dimension count.
  OfferCalculated(choice, dimension, current.kind == Value::Kind::kMember ? &parent : nullptr);
  if (measures) {
    OfferMeasures(choice);
    return Chosen(choice);
  }
  const Dimension& dim = cube_.GetDimension(dimension);
  if (current.kind == Value::Kind::kLevel) {
    OfferMembers(choice, dimension, dim.GetLevel(current.level).members);
    return Chosen(choice);
  }
  OfferMembers(choice, dimension, dim.ChildrenNamed(parent.id, choice.Name()));
  if (!parent.IsRoot() || choice.Settled()) return Chosen(choice);
  // Below a bare dimension: a path that skips the All member, a level, or a unique name.
  if (dim.HasAllLevel()) OfferMembers(choice, dimension, dim.ChildrenNamed(dim.AllMember(), choice.Name()));
  OfferLevels(choice, dimension);
  if (!choice.Settled()) OfferMembers(choice, dimension, dim.MembersNamed(choice.Name()));
  return Chosen(choice);
}

Value Evaluator::StepByKey(const Value& current, const Member& parent, const NameSegment& segment) const {
  const int dimension = parent.dimension;
  const Dimension& dim = cube_.GetDimension(dimension);
  MemberId id = kNoMember;
  if (current.kind == Value::Kind::kLevel) {
    id = FindByKey(dimension, dim.GetLevel(current.level).members, segment.text);
  } else {
    const MemberId below = parent.IsRoot() && dim.HasAllLevel() ? dim.AllMember() : parent.id;
    id = FindByKey(dimension, ChildIds(dimension, below), segment.text);
  }
  return id == kNoMember ? Value{} : Value::OfMember({dimension, id, -1});
}

// ---- conversions ----

Member Evaluator::ToMember(const Value& value, SourcePos pos) const {
  switch (value.kind) {
    case Value::Kind::kMember: return value.tuple[0];
    case Value::Kind::kDimension: {
      // A bare [Dim] stands for its All member, or for a root above the first level.
      if (value.dimension != MeasuresDimension()) {
        const Dimension& dim = cube_.GetDimension(value.dimension);
        if (dim.HasAllLevel()) return {value.dimension, dim.AllMember(), -1};
      }
      return {value.dimension, kNoMember, -1};
    }
    case Value::Kind::kTuple:
      if (value.tuple.size() == 1) return value.tuple[0];
      break;
    case Value::Kind::kSet:
      if (value.set->size() == 1 && (*value.set)[0].size() == 1) return (*value.set)[0][0];
      break;
    default: break;
  }
  throw MdxError("A member was expected" + Where(pos) + ".");
}

Tuple Evaluator::ToTuple(const Value& value, SourcePos pos) const {
  if (value.kind == Value::Kind::kTuple) return value.tuple;
  if (value.kind == Value::Kind::kSet && value.set->size() == 1) return (*value.set)[0];
  return {ToMember(value, pos)};
}

Set Evaluator::ToSet(const Value& value, SourcePos pos) const {
  if (value.kind == Value::Kind::kSet) return *value.set;
  if (value.kind == Value::Kind::kScalar || value.kind == Value::Kind::kLevel) {
    throw MdxError("A set was expected" + Where(pos) + ".");
  }
  return {ToTuple(value, pos)};
}

Scalar Evaluator::ToScalar(const Value& value, const Coordinate& context) {
  switch (value.kind) {
    case Value::Kind::kScalar: return value.scalar;
    case Value::Kind::kMember:
    case Value::Kind::kTuple:
    case Value::Kind::kDimension: return EvaluateCell(With(context, ToTuple(value, {}))).value;
    case Value::Kind::kSet:
      if (value.set->size() == 1) return EvaluateCell(With(context, (*value.set)[0])).value;
      if (value.set->empty()) return {};
      return Scalar::Error("A set of several tuples has no single value.");
    case Value::Kind::kLevel: return Scalar::Error("A level has no value.");
  }
  return {};
}

double Evaluator::ToNumber(const Value& value, const Coordinate& context, SourcePos pos) {
  const Scalar scalar = ToScalar(value, context);
  if (scalar.IsNumeric()) return scalar.number;
  if (scalar.IsEmpty()) return 0;
  throw MdxError("A number was expected" + Where(pos) + ".");
}

bool Evaluator::ToBool(const Value& value, const Coordinate& context, SourcePos) {
  return IsTrue(ToScalar(value, context));
}

std::string Evaluator::ToText(const Value& value, const Coordinate& context) {
  const Scalar scalar = ToScalar(value, context);
  switch (scalar.kind) {
    case Scalar::Kind::kString:
    case Scalar::Kind::kError: return scalar.text;
    case Scalar::Kind::kEmpty: return {};
    case Scalar::Kind::kBool: return scalar.number != 0 ? "True" : "False";
    case Scalar::Kind::kNumber: {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.15g", scalar.number);
      return buffer;
    }
  }
  return {};
}

// ---- evaluation ----

Coordinate Evaluator::SlicerCoordinate() {
  Coordinate coordinate;
  for (int d = 0; d < DimensionCountWithMeasures(); ++d) coordinate.push_back(DefaultMember(d));
  if (!query_.slicer) return coordinate;
  const Value slicer = Evaluate(query_.slicer, coordinate);
  return With(coordinate, ToTuple(slicer, query_.slicer->pos));
}

Set Evaluator::EvaluateSet(const ExprPtr& expr, const Coordinate& context) {
  return ToSet(Evaluate(expr, context), expr->pos);
}

Value Evaluator::Evaluate(const ExprPtr& expr, const Coordinate& context) {
  switch (expr->kind) {
    case ExprKind::kNumber: return Value::Of(Scalar::Number(expr->number));
    case ExprKind::kString: return Value::Of(Scalar::Text(expr->text));
    case ExprKind::kName: return ResolveName(*expr);
    case ExprKind::kCall: return EvaluateCall(*expr, context);
    case ExprKind::kProperty: return EvaluateProperty(*expr, context);
    case ExprKind::kTuple: return EvaluateTuple(*expr, context);
    case ExprKind::kSet: return EvaluateBraces(*expr, context);
    case ExprKind::kBinary: return EvaluateBinary(*expr, context);
    case ExprKind::kUnary: return EvaluateUnary(*expr, context);
    case ExprKind::kOmitted: return {};
  }
  return {};
}

CellResult Evaluator::EvaluateCell(const Coordinate& coordinate) {
  const int measures = MeasuresDimension();
  // The calculated member with the highest solve order decides; on a tie the measure's.
  const Member* chosen = nullptr;
  for (int d = measures; d >= 0; --d) {
    const Member& member = coordinate[d];
    if (member.IsNull()) return {};
    if (!member.IsCalculated()) continue;
    if (!chosen || calculated_[member.calc].solve_order > calculated_[chosen->calc].solve_order) chosen = &member;
  }
  Member measure = coordinate[measures];
  if (measure.IsRoot()) measure = DefaultMember(measures);
  static const std::string kNoFormat;
  const std::string* measure_format = &kNoFormat;
  if (measure.IsCalculated()) {
    measure_format = &calculated_[measure.calc].format_string;
  } else if (measure.id != kNoMember) {
    measure_format = &measure_formats_[measure.id];
  }
  if (chosen) {
    const CalculatedDef& calc = calculated_[chosen->calc];
    if (!calc.formula) {
      try {
        calc.formula = ParseExpression(calc.formula_text);
      } catch (const MdxError& error) {
        throw MdxError("The formula of the calculated member " + ToUtf8(calc.unique_name) + " is wrong: " + error.what());
      }
    }
    if (calc_depth_ >= kMaxCalculationDepth) {
      throw MdxError("The calculated member " + ToUtf8(calc.unique_name) + " refers to itself (more than " +
                     std::to_string(kMaxCalculationDepth) + " levels deep).");
    }
    ++calc_depth_;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{calc_depth_};
    Scalar value = ToScalar(Evaluate(calc.formula, coordinate), coordinate);
    if (value.kind == Scalar::Kind::kBool) value = Scalar::Number(value.number, true);  // IsLeaf & co. give I4
    return {std::move(value), calc.format_string.empty() ? measure_format : &calc.format_string};
  }
  if (measure.id == kNoMember) return {};
  cell_key_.resize(measures);
  std::transform(coordinate.begin(), coordinate.begin() + measures, cell_key_.begin(),
                 [](const Member& member) { return member.id; });
  const int measure_index = static_cast<int>(measure.id);
  const CellGroup* group = recording_ ? cache_.Request(cell_key_, measure_index) : &cache_.Get(cell_key_, measure_index);
  if (!group) {
    ++misses_;
    return {};
  }
  if (group->fact_count == 0) return {{}, measure_format};
  const Measure& stored = cube_.Measures()[measure.id];
  return {Scalar::Number(group->values[measure.id], stored.type == MeasureType::kI4), measure_format};
}

bool Evaluator::Prefetch(const std::function<void()>& pass) {
  if (recording_) {
    pass();
    return true;
  }
  recording_ = true;
  misses_ = 0;
  bool clean = true;
  try {
    pass();
  } catch (const MdxError&) {
    clean = false;  // may come from the missing values; the real pass shows it if it is real
  }
  recording_ = false;
  std::erase_if(rank_indexes_, [](const auto& index) { return index->provisional; });
  clean = clean && misses_ == 0;
  cache_.FetchPending();
  return clean;
}

}  // namespace pelmaris::olap::mdx

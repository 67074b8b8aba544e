#pragma once
// Evaluates the expressions of one query against an opened cube: names, member functions,
// set functions, calculated members per cell and stored cells through the cell cache.
// One Evaluator serves one query on one thread; the cube itself is shared read-only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/olap/cube_model.h"
#include "platform/olap/mdx/cell_cache.h"
#include "platform/olap/mdx/syntax.h"
#include "platform/olap/mdx/values.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap::mdx {

// One member per cube dimension, then the Measures member.
using Coordinate = std::vector<Member>;

struct CalculatedDef {
  int dimension = -1;
  std::string name;              // caption, UTF-8
  Member parent;                 // the root or a stored member
  std::u16string unique_name;
  std::string formula_text;      // cube members: parsed on first use
  mutable ExprPtr formula;
  std::string format_string;
  int solve_order = 0;
};

struct CellResult {
  Scalar value;
  const std::string* format = nullptr;  // the format string that applies; owned by the Evaluator
};

// Limits that keep a bad query from exhausting memory or the stack.
inline constexpr std::size_t kMaxSetTuples = 1'000'000;   // tuples in one set
inline constexpr std::size_t kMaxCellsetCells = 500'000;  // cells of one result (~450 bytes each while built)
inline constexpr int kMaxCalculationDepth = 32;           // calculated members inside each other

class Evaluator {
 public:
  Evaluator(const Cube& cube, const Query& query);

  const Cube& GetCube() const { return cube_; }
  int MeasuresDimension() const { return cube_.DimensionCount(); }
  int DimensionCountWithMeasures() const { return cube_.DimensionCount() + 1; }

  // Default members, then the slicer's tuple.
  Coordinate SlicerCoordinate();
  Value Evaluate(const ExprPtr& expr, const Coordinate& context);
  Set EvaluateSet(const ExprPtr& expr, const Coordinate& context);
  CellResult EvaluateCell(const Coordinate& coordinate);
  // Runs pass once while recording the stored cells it misses, fetches them in one batch;
  // the caller then evaluates for real with the cells at hand.
  // Returns true when that first pass already saw every cell (no need to run it again).
  bool Prefetch(const std::function<void()>& pass);
  CellCache& Cache() { return cache_; }

  // What the cellset shows of a member.
  std::u16string MemberName(const Member& member) const;
  std::u16string MemberUniqueName(const Member& member) const;
  std::u16string DimensionName(int dimension) const;
  std::u16string LevelName(const Member& member) const;
  int LevelDepth(const Member& member) const;
  std::size_t ChildCount(const Member& member) const;
  Member ParentOf(const Member& member) const;
  bool IsLeaf(const Member& member) const;
  std::string MemberText(const Member& member) const;  // unique name, UTF-8, for messages

  // A member property by name: an intrinsic one (KEY, NAME, CAPTION, UNIQUE_NAME, LEVEL_NUMBER,
  // ...) or a property of the member's level; nullopt when the member has none of that name.
  std::optional<Scalar> MemberProperty(const Member& member, std::string_view name) const;
  // Whether members of the dimension can have the property: an intrinsic one or a level's.
  bool LevelsHaveProperty(int dimension, std::string_view name) const;

  int FindDimensionNamed(std::string_view name) const;  // Measures too; -1 when absent

  // Resolves every name of an expression, in every branch and argument whether a cell would
  // reach it or not; throws MdxError naming the first one the cube does not have. Words that a
  // function takes as flags are no names.
  void CheckNames(const Expr& expr);

  Member DefaultMember(int dimension) const;
  Coordinate With(const Coordinate& context, const Tuple& tuple) const;

  // Conversions between kinds of values; throw MdxError naming what was expected.
  Scalar ToScalar(const Value& value, const Coordinate& context);
  Member ToMember(const Value& value, SourcePos pos) const;
  Tuple ToTuple(const Value& value, SourcePos pos) const;
  Set ToSet(const Value& value, SourcePos pos) const;
  double ToNumber(const Value& value, const Coordinate& context, SourcePos pos);
  bool ToBool(const Value& value, const Coordinate& context, SourcePos pos);
  std::string ToText(const Value& value, const Coordinate& context);

 private:
  // Names. ResolveName remembers its answer per expression, which must live as long as the
  // Evaluator; ResolveSegments is for a passing one.
  Value ResolveName(const Expr& expr);
  Value ResolveSegments(const Expr& expr);
  Value ResolveFirst(const std::vector<NameSegment>& segments, std::size_t& next);
  Value Step(const Value& current, const NameSegment& segment);
  Value ResolveSingle(const NameSegment& segment);
  Value StepByKey(const Value& current, const Member& parent, const NameSegment& segment) const;
  // What a name may stand for while it is looked up: a value, or a named set (its index in the
  // query) evaluated only once chosen.
  struct NameTarget {
    Value value;
    int named_set = -1;
  };
  void OfferNamedSets(NameChoice<NameTarget>& choice) const;
  void OfferCalculated(NameChoice<NameTarget>& choice, int dimension, const Member* parent) const;
  void OfferDimensions(NameChoice<NameTarget>& choice) const;
  void OfferMeasures(NameChoice<NameTarget>& choice) const;
  void OfferLevels(NameChoice<NameTarget>& choice, int dimension) const;
  void OfferMembers(NameChoice<NameTarget>& choice, int dimension, std::span<const MemberId> ids) const;
  void OfferMembersAnywhere(NameChoice<NameTarget>& choice) const;
  // The value chosen, a scalar when nothing matched; throws when the name is ambiguous.
  Value Chosen(const NameChoice<NameTarget>& choice);
  std::shared_ptr<const Set> NamedSet(std::size_t index);
  MemberId FindByKey(int dimension, std::span<const MemberId> candidates, std::string_view key) const;
  std::vector<MemberId> ChildIds(int dimension, MemberId parent) const;
  [[noreturn]] void NotFound(const Expr& expr) const;

  // Arguments of a call; they throw MdxError naming the argument's place.
  Set SetArg(const Expr& call, std::size_t index, const Coordinate& context);
  Member MemberArg(const Expr& call, std::size_t index, const Coordinate& context);
  double NumberArg(const Expr& call, std::size_t index, const Coordinate& context);
  std::string FlagArg(const Expr& call, std::size_t index) const;  // empty when not given

  // Groups of functions, each in its own file; nullopt when the name is not theirs.
  using CallResult = std::optional<Value>;
  CallResult EvaluateTimeCall(const std::string& name, const Expr& call, const Coordinate& context);
  CallResult EvaluateStatisticCall(const std::string& name, const Expr& call, const Coordinate& context);
  CallResult EvaluateSetCall(const std::string& name, const Expr& call, const Coordinate& context);
  CallResult EvaluateTextCall(const std::string& name, const Expr& call, const Coordinate& context);

  // Time series (time_functions.cpp).
  Member TimeMemberArg(const Expr& call, std::size_t index, const Coordinate& context);
  int LevelArg(const Expr& call, std::size_t index, const Coordinate& context, int dimension);
  int LevelOfType(int dimension, LevelType type, const char* level_word, const Expr& call) const;
  Set PeriodsToDate(const Member& member, int depth) const;
  Member CousinUnder(const Member& member, const Member& ancestor) const;

  // Ranks (statistics.cpp).
  struct RankIndex {
    const Expr* call = nullptr;
    Coordinate context;  // the call's context with the set's dimensions cleared
    std::shared_ptr<const Set> set;
    std::map<Tuple, std::size_t, TupleLess> position;  // first position of each tuple
    std::vector<Scalar> sorted;                        // the numeric values, largest first
    bool provisional = false;                          // built while recording: cells may be missing
  };
  std::shared_ptr<const RankIndex> RankIndexFor(const Expr& call, const Coordinate& context);
  Scalar Rank(const Expr& call, const Coordinate& context);

  // Drilling (set_functions.cpp).
  Set DrillDownLevel(const Set& set, int dimension, int depth, std::size_t count, const ExprPtr& by, bool top,
                     const Coordinate& context);
  Set DrillDownMember(const Set& set, const Set& targets, bool recursive) const;
  Set DrillUpMember(const Set& set, const Set& targets) const;
  bool IsAncestorOf(const Member& ancestor, const Member& member) const;
  bool IsGeneration(const Member& member, int generation) const;

  // Expressions (functions.cpp holds the calls and member functions).
  Value EvaluateBinary(const Expr& expr, const Coordinate& context);
  Value EvaluateUnary(const Expr& expr, const Coordinate& context);
  Value EvaluateTuple(const Expr& expr, const Coordinate& context);
  Value EvaluateBraces(const Expr& expr, const Coordinate& context);
  Value EvaluateCall(const Expr& expr, const Coordinate& context);
  Value EvaluateProperty(const Expr& expr, const Coordinate& context);
  Scalar Arithmetic(const std::string& op, const Scalar& left, const Scalar& right) const;
  Scalar Compare(const std::string& op, const Scalar& left, const Scalar& right) const;

  // Set helpers.
  Set Members(int dimension) const;
  Set LevelMembers(int dimension, int depth) const;
  Set Children(const Member& member) const;
  Set Siblings(const Member& member) const;
  Set Range(const Member& from, const Member& to, SourcePos pos) const;
  Set CrossJoin(const Set& left, const Set& right, SourcePos pos) const;
  Set Descendants(const Member& member, int depth, std::string_view flag) const;
  Member Cousin(const Member& member, int offset) const;  // PrevMember, NextMember, Lag, Lead
  Member AncestorAt(const Member& member, int depth) const;
  std::vector<Scalar> ValuesOver(const Set& set, const ExprPtr& expr, const Coordinate& context);
  Set OrderSet(const Set& set, const ExprPtr& expr, std::string_view flag, const Coordinate& context);
  Set TopBottom(const std::string& function, const Expr& call, const Coordinate& context);
  Scalar AggregateOver(const std::string& function, const Expr& call, const Coordinate& context);

  const Cube& cube_;
  const Query& query_;
  CellCache cache_;
  CellKey cell_key_;  // the stored cell being looked up, kept to spare an allocation per cell
  std::vector<CalculatedDef> calculated_;
  std::vector<std::string> measure_formats_;  // UTF-8 copies of the stored measures' formats
  std::vector<std::shared_ptr<const Set>> named_sets_;  // by index in the query, filled on first use
  std::vector<std::shared_ptr<const RankIndex>> rank_indexes_;
  std::map<std::pair<int, int>, std::shared_ptr<const Set>> level_sets_;  // Level.Members by dimension and depth
  std::map<std::string, ExprPtr> parsed_texts_;  // StrToMember & co., by text; they outlive the query's cells
  // What each name expression resolved to: a name means the same in every cell of a query.
  std::unordered_map<const Expr*, Value> resolved_names_;
  bool recording_ = false;
  std::size_t misses_ = 0;  // stored cells a recording pass did not have
  int calc_depth_ = 0;
};

bool IsTrue(const Scalar& scalar);
// " (line L, column C)" for messages.
std::string Where(SourcePos pos);

}  // namespace pelmaris::olap::mdx

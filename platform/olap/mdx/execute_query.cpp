/*
 * Turns an MDX text into a Cellset: the text is parsed, the axes become sets of tuples, the cells
 * at their crossings are evaluated, and the wanted positions and cells are copied out. Cells lie
 * in one flat array with the first axis running fastest, and the evaluating, filtering and copying
 * steps all rely on that order. The axis sets must be complete and checked for shared dimensions
 * before the first cell, because one coordinate is moved from cell to cell. Positions dropped by
 * NON EMPTY go after evaluation, so the array still covers the unfiltered axes.
 */
#include "platform/olap/mdx/execute_query.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

#include "platform/olap/mdx/evaluator.h"
#include "platform/olap/mdx/parser.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap::mdx {

namespace {

// Error numbers a script sees for a failed cell calculation.
constexpr std::int32_t kDivisionByZero = 11;
constexpr std::int32_t kTypeMismatch = 13;

// Whole numbers up to 2147483647 in magnitude become an int and anything beyond stays a double, so
// 3000000000 keeps its value instead of overflowing the cast. Booleans come out as the ints 1 and
// 0.
core::Variant ToVariant(const Scalar& scalar) {
  switch (scalar.kind) {
    case Scalar::Kind::kEmpty: return {};
    case Scalar::Kind::kNumber:
      if (scalar.is_int && std::fabs(scalar.number) <= 2147483647.0) return core::Variant(static_cast<int>(scalar.number));
      return core::Variant(scalar.number);
    case Scalar::Kind::kBool: return core::Variant(static_cast<int>(scalar.number != 0));
    case Scalar::Kind::kString: return core::Variant(CString(scalar.text));
    case Scalar::Kind::kError:
      // The error is told apart by its exact text, so a rewording of "Division by zero" where it
      // is raised would turn 11 into 13 here.
      return core::Variant::Error(scalar.text == "Division by zero" ? kDivisionByZero : kTypeMismatch);
  }
  return {};
}

// Advances `at`, a position per axis, to the next cell in ordinal order (the first axis
// fastest, wrapping after the last cell); returns how many axes, from the first, moved.
std::size_t NextCell(std::vector<std::size_t>& at, const std::vector<std::size_t>& sizes) {
  // Works like an odometer: with sizes {3, 2}, {2, 0} becomes {0, 1} and 2 is returned, since both
  // axes moved. After the last cell the loop runs off the end, hence the min. With no axes it
  // returns 0. A size of 0 would never be matched by the increment, so callers step only when
  // there is at least one cell.
  std::size_t axis = 0;
  while (axis < at.size() && ++at[axis] == sizes[axis]) at[axis++] = 0;
  return std::min(axis + 1, at.size());
}

// The state of one execution. Run is meant to be called once per object: it appends to the sets
// and properties, and Build moves the collected texts out. The query and the number symbols are
// held by reference and must outlive the object.
class QueryRun {
 public:
  QueryRun(const Cube& cube, const Query& query, const NumberSymbols& symbols)
      : query_(query), evaluator_(cube, query), symbols_(symbols) {}

  Cellset Run() {
    const Coordinate base = evaluator_.SlicerCoordinate();
    // Axes are evaluated against the slicer's coordinate alone, so one axis does not see the
    // members of another. The sets stay in the order of the query's axes, which lets later code
    // use one index for both.
    for (const AxisDef& axis : query_.axes) sets_.push_back(EvaluateAxis(axis, base));
    CheckAxesDimensions();
    for (const AxisDef& axis : query_.axes) axis_properties_.push_back(ResolveProperties(axis));
    const std::size_t count = CellCount();
    std::vector<CellResult> cells(count);
    evaluator_.Cache().Reserve(count);
    Coordinate coordinate;
    const std::vector<std::size_t> sizes = SetSizes();
    // Starts again from the base coordinate and position 0 on every call, because it may run
    // twice. With no axes it evaluates a single cell, at the slicer's coordinate.
    auto pass = [&] {
      if (count == 0) return;
      std::vector<std::size_t> at(sets_.size(), 0);
      coordinate = base;
      for (std::size_t axis = 0; axis < sets_.size(); ++axis) Place(axis, 0, coordinate);
      for (std::size_t ordinal = 0; ordinal < count; ++ordinal) {
        cells[ordinal] = evaluator_.EvaluateCell(coordinate);
        const std::size_t moved = NextCell(at, sizes);
        for (std::size_t axis = 0; axis < moved; ++axis) Place(axis, at[axis], coordinate);
      }
    };
    // While the first pass records, stored cells may still be missing and its results provisional.
    // The second pass overwrites every slot of the array with values computed from the fetched
    // cells.
    if (!evaluator_.Prefetch(pass)) pass();
    return Build(cells);
  }

 private:
  Set EvaluateAxis(const AxisDef& axis, const Coordinate& base) {
    Set set = evaluator_.EvaluateSet(axis.set, base);
    // Tuples with a null member are dropped before sizes are taken, so no null member reaches a
    // coordinate. If none remain the axis is empty and the result has no cells.
    std::erase_if(set, [](const Tuple& tuple) {
      return std::any_of(tuple.begin(), tuple.end(), [](const Member& m) { return m.IsNull(); });
    });
    return set;
  }

  void CheckAxesDimensions() const {
    std::vector<int> owner(evaluator_.DimensionCountWithMeasures(), -1);
    for (std::size_t axis = 0; axis < sets_.size(); ++axis) {
      // The first tuple stands for the whole set, as the tuples of a set name the same dimensions.
      // Without this check a later axis would overwrite the member an earlier one had placed in
      // the coordinate.
      if (sets_[axis].empty()) continue;
      for (const Member& member : sets_[axis][0]) {
        if (owner[member.dimension] >= 0 && owner[member.dimension] != static_cast<int>(axis)) {
          throw MdxError("The dimension [" + ToUtf8(evaluator_.DimensionName(member.dimension)) +
                         "] is used on more than one axis.");
        }
        owner[member.dimension] = static_cast<int>(axis);
      }
    }
  }

  // A DIMENSION PROPERTIES entry: the property name, and the dimension and level the path
  // before it names (-1: any).
  struct AxisProperty {
    std::string name;
    int dimension = -1;
    int level = -1;
  };

  std::vector<AxisProperty> ResolveProperties(const AxisDef& axis) const {
    std::vector<AxisProperty> out;
    for (const PropertyRef& ref : axis.dimension_properties) {
      AxisProperty property;
      property.name = ref.path.back();
      if (ref.path.size() >= 2) {
        property.dimension = evaluator_.FindDimensionNamed(ref.path[0]);
        if (property.dimension < 0) {
          throw MdxError("The name [" + ref.path[0] + "]" + Where(ref.pos) + " names no dimension of the cube.");
        }
      }
      // Measures comes after the cube's own dimensions and has no Dimension object to ask, so a
      // level named for it is not looked up and the entry applies to any level.
      if (ref.path.size() >= 3 && property.dimension != evaluator_.MeasuresDimension()) {
        const Dimension& dim = evaluator_.GetCube().GetDimension(property.dimension);
        property.level = dim.FindLevel(FromUtf8(ref.path[1]));
        if (property.level < 0) {
          throw MdxError("The name [" + ref.path[1] + "]" + Where(ref.pos) + " names no level of the dimension [" +
                         ref.path[0] + "].");
        }
      }
      bool known = false;
      // A property must be possible somewhere: in the named dimension, or in at least one
      // dimension when the path names none. This rejects a misspelt name even when the axis turns
      // out empty.
      for (int d = 0; d < evaluator_.DimensionCountWithMeasures() && !known; ++d) {
        known = (property.dimension < 0 || property.dimension == d) && evaluator_.LevelsHaveProperty(d, property.name);
      }
      if (!known) throw MdxError("Unknown member property '" + property.name + "'" + Where(ref.pos) + ".");
      out.push_back(std::move(property));
    }
    return out;
  }

  void AddProperties(const Member& member, const std::vector<AxisProperty>& properties, CellsetMember& info) const {
    for (const AxisProperty& property : properties) {
      // Whether an entry is added depends on the member's dimension alone, so members of one
      // dimension on an axis carry the same properties in the same order. A member at another
      // level, or without the property, gets an empty value rather than a gap.
      if (property.dimension >= 0 && property.dimension != member.dimension) continue;
      if (property.dimension < 0 && !evaluator_.LevelsHaveProperty(member.dimension, property.name)) continue;
      std::optional<Scalar> value;
      if (property.level < 0 || property.level == evaluator_.LevelDepth(member)) {
        value = evaluator_.MemberProperty(member, property.name);
      }
      info.properties.emplace_back(CString(property.name), value ? ToVariant(*value) : core::Variant());
    }
  }

  std::size_t CellCount() const {
    std::size_t count = 1;
    for (const Set& set : sets_) {
      if (set.empty()) return 0;
      // Dividing the limit instead of multiplying the count avoids overflow. For 1000 by 500 the
      // test is 1000 > 1000 and passes at exactly 500000 cells; for 1000 by 600 it is 1000 > 833
      // and throws. The empty check above also keeps the divisor from being zero.
      if (count > kMaxCellsetCells / set.size()) {
        throw MdxError("The query result is too large: more than " + std::to_string(kMaxCellsetCells) + " cells.");
      }
      count *= set.size();
    }
    return count;
  }

  std::vector<std::size_t> SetSizes() const {
    std::vector<std::size_t> sizes;
    for (const Set& set : sets_) sizes.push_back(set.size());
    return sizes;
  }

  // Moves one axis of a coordinate kept from cell to cell to another position. An axis's
  // tuples all name the same dimensions, and no other axis names them.
  void Place(std::size_t axis, std::size_t position, Coordinate& coordinate) const {
    for (const Member& member : sets_[axis][position]) coordinate[member.dimension] = member;
  }

  // Positions kept on each axis: all, or for NON EMPTY those with a non-empty cell.
  std::vector<std::vector<std::size_t>> KeptPositions(const std::vector<CellResult>& cells) const {
    std::vector<std::vector<bool>> used(sets_.size());
    for (std::size_t axis = 0; axis < sets_.size(); ++axis) used[axis].assign(sets_[axis].size(), false);
    const std::vector<std::size_t> sizes = SetSizes();
    std::vector<std::size_t> at(sets_.size(), 0);
    // One non-empty cell marks its position on every axis. When some axis is empty there are no
    // cells at all, so a NON EMPTY axis keeps nothing while a plain one keeps all its positions.
    for (std::size_t ordinal = 0; ordinal < cells.size(); ++ordinal, NextCell(at, sizes)) {
      if (cells[ordinal].value.IsEmpty()) continue;
      for (std::size_t axis = 0; axis < sets_.size(); ++axis) used[axis][at[axis]] = true;
    }
    std::vector<std::vector<std::size_t>> kept(sets_.size());
    for (std::size_t axis = 0; axis < sets_.size(); ++axis) {
      for (std::size_t p = 0; p < sets_[axis].size(); ++p) {
        if (!query_.axes[axis].non_empty || used[axis][p]) kept[axis].push_back(p);
      }
    }
    return kept;
  }

  using MemberKey = std::tuple<int, MemberId, int>;
  static MemberKey KeyOf(const Member& member) { return {member.dimension, member.id, member.calc}; }

  // Builds the description on first request and returns the stored one afterwards. The reference
  // stays valid while further members are added, since map entries do not move. Axis properties
  // are left out, as they are added to the copy placed in a position.
  CellsetMember& Describe(const Member& member) {
    const MemberKey key = KeyOf(member);
    auto found = members_.find(key);
    if (found != members_.end()) return found->second.info;
    CellsetMember info;
    info.name = CString(evaluator_.MemberName(member));
    info.caption = info.name;
    info.unique_name = CString(evaluator_.MemberUniqueName(member));
    info.level_name = CString(evaluator_.LevelName(member));
    info.dimension_name = CString(evaluator_.DimensionName(member.dimension));
    info.level_depth = evaluator_.LevelDepth(member);
    info.child_count = static_cast<std::uint32_t>(evaluator_.ChildCount(member));
    info.calculated = member.IsCalculated();
    const Member parent = evaluator_.ParentOf(member);
    // Siblings share their parent's description: its name is made once.
    if (!parent.IsNull() && !parent.IsRoot()) info.parent_unique_name = Describe(parent).unique_name;
    return members_.emplace(key, Described{std::move(info)}).first->second.info;
  }

  Cellset Build(const std::vector<CellResult>& cells) {
    const std::vector<std::vector<std::size_t>> kept = KeptPositions(cells);
    // Every member is described before any goes to a position, so that its description can
    // move into the last position that shows it.
    for (std::size_t axis = 0; axis < sets_.size(); ++axis) {
      for (std::size_t p : kept[axis]) {
        for (const Member& member : sets_[axis][p]) {
          Describe(member);
          // Counts occurrences over the kept positions, in the same walk the next loop makes, so
          // the count reaches zero exactly at the last one.
          ++members_.at(KeyOf(member)).uses;
        }
      }
    }
    std::vector<CellsetAxis> axes(sets_.size());
    std::size_t count = 1;
    for (std::size_t axis = 0; axis < sets_.size(); ++axis) {
      axes[axis].name = CString("Axis(" + std::to_string(axis) + ")");
      axes[axis].positions.reserve(kept[axis].size());
      for (std::size_t p : kept[axis]) {
        CellsetPosition position;
        position.ordinal = static_cast<int>(axes[axis].positions.size());
        position.members.reserve(sets_[axis][p].size());
        for (const Member& member : sets_[axis][p]) {
          Described& described = members_.at(KeyOf(member));
          // A member shown in three positions is copied twice and moved the third time. Its entry
          // must not be read after that.
          if (--described.uses == 0) {
            position.members.push_back(std::move(described.info));
          } else {
            position.members.push_back(described.info);
          }
          AddProperties(member, axis_properties_[axis], position.members.back());
        }
        axes[axis].positions.push_back(std::move(position));
      }
      count *= kept[axis].size();
    }
    std::vector<CellsetCell> out(count);
    const bool value = Wants("VALUE"), formatted_value = Wants("FORMATTED_VALUE"), format_string = Wants("FORMAT_STRING");
    std::vector<std::size_t> kept_sizes, strides;
    for (std::size_t axis = 0; axis < sets_.size(); ++axis) {
      kept_sizes.push_back(kept[axis].size());
      // Strides come from the full set sizes because the evaluated cells are unfiltered. With sets
      // of 4 and 3 tuples they are 1 and 4; if positions {1, 3} and {2} are kept, the second
      // output cell is read from 3 * 1 + 2 * 4 = 11.
      strides.push_back(axis == 0 ? 1 : strides.back() * sets_[axis - 1].size());
    }
    std::vector<std::size_t> at(sets_.size(), 0);
    for (std::size_t ordinal = 0; ordinal < count; ++ordinal, NextCell(at, kept_sizes)) {
      std::size_t source = 0;
      for (std::size_t axis = 0; axis < sets_.size(); ++axis) source += kept[axis][at[axis]] * strides[axis];
      // Ordinals are renumbered over the kept positions. Parts the query did not ask for keep
      // their defaults.
      out[ordinal].ordinal = static_cast<int>(ordinal);
      if (value) out[ordinal].value = ToVariant(cells[source].value);
      if (formatted_value) out[ordinal].formatted_value = FormatCell(cells[source]);
      if (format_string && cells[source].format) out[ordinal].format = FormatOf(cells[source].format).index;
    }
    std::vector<CString> cell_properties;
    for (const std::string& name : query_.cell_properties) cell_properties.emplace_back(name);
    return Cellset(std::move(axes), std::move(out), std::move(cell_properties), std::move(format_texts_));
  }

  CString FormatCell(const CellResult& cell) {
    switch (cell.value.kind) {
      case Scalar::Kind::kEmpty: return {};
      case Scalar::Kind::kString: return CString(cell.value.text);
      case Scalar::Kind::kError: return u"#Error";
      // Numbers and booleans both arrive here, a boolean being formatted through its numeric
      // value. A null format is accepted by FormatOf as a key of its own.
      default: return CString(FormatOf(cell.format).format.Apply(cell.value.number));
    }
  }

  // A format string read for formatting values, and where the cellset keeps its text.
  struct CellFormat {
    NumberFormat format;
    std::uint32_t index;  // into format_texts_
  };

  // A result's cells share a few formats: each is read once.
  const CellFormat& FormatOf(const std::string* format) {
    // The key is the address of the string, not its text, so looking up a cell's format compares
    // no characters. This relies on the Evaluator keeping its format strings in place during the
    // run; equal texts at two addresses are read and listed twice.
    auto found = formats_.find(format);
    if (found == formats_.end()) {
      const std::string text = format ? *format : std::string();
      // Taken before the text is appended, so it is the index the text is about to get.
      const auto index = static_cast<std::uint32_t>(format_texts_.size());
      format_texts_.emplace_back(text);
      found = formats_.emplace(format, CellFormat{NumberFormat(text, symbols_), index}).first;
    }
    return found->second;
  }

  // Without CELL PROPERTIES a cell has its value, formatted value and format string.
  bool Wants(std::string_view property) const {
    // Names are compared exactly, including case, with the spelling the parsed query holds.
    return query_.cell_properties.empty() ||
           std::find(query_.cell_properties.begin(), query_.cell_properties.end(), property) != query_.cell_properties.end();
  }

  const Query& query_;
  Evaluator evaluator_;
  const NumberSymbols& symbols_;
  std::vector<Set> sets_;
  std::vector<std::vector<AxisProperty>> axis_properties_;
  struct Described {
    CellsetMember info;
    std::size_t uses = 0;  // positions still to show it
  };
  std::map<MemberKey, Described> members_;
  std::map<const std::string*, CellFormat> formats_;  // by the format string they were read from
  std::vector<CString> format_texts_;
};

}  // namespace

Cellset ExecuteQuery(const Cube& cube, std::string_view mdx, const NumberSymbols& symbols) {
  // Must live until Run returns: the run and its Evaluator refer to it, and resolved names are
  // remembered by the address of its expressions.
  const Query query = ParseQuery(mdx);
  if (!olap::EqualsNoCase(FromUtf8(query.cube_name), cube.Name())) {
    throw MdxError("The cube [" + query.cube_name + "] does not exist; this file holds the cube [" +
                   ToUtf8(cube.Name()) + "].");
  }
  return QueryRun(cube, query, symbols).Run();
}

// Formats values with the number symbols of the current locale; pass symbols explicitly for output
// that must not depend on it.
Cellset ExecuteQuery(const Cube& cube, std::string_view mdx) {
  return ExecuteQuery(cube, mdx, LocaleNumberSymbols());
}

Cellset ExecuteQuery(const Cube& cube, std::u16string_view mdx) { return ExecuteQuery(cube, MdxText(mdx)); }

}  // namespace pelmaris::olap::mdx

#pragma once
// The read-only model of an opened cube: what the catalog and MDX evaluate against.
//
// A cube is opened from its file (memory-mapped) and never changes afterwards; every const
// member function may be called from several threads at once. Names are UTF-16 views into the
// mapped file and live as long as the Cube.
//
// Members of one dimension are numbered 0..MemberCount()-1 in depth-first order (a parent
// before its children, siblings in the level's sort order). So the descendants of member m are
// exactly the ids in (m, SubtreeEnd(m)), which is what makes fact filtering a range test.
//
// The Measures dimension is not among the dimensions: its members are Measures() (stored,
// hidden ones included) and CalculatedMembers(). A name finds what is named so exactly, and
// only where nothing is, what matches it without regard to case.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pelmaris::olap {

// Every failure of the cube engine (bad DDL, a source error, a corrupt file) comes as this;
// what() is UTF-8 text meant for the user.
class CubeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Name of the Measures dimension and of its only level, as catalogs and cellsets show them.
inline constexpr std::u16string_view kMeasuresName = u"Measures";
inline constexpr std::u16string_view kMeasuresLevelName = u"MeasuresLevel";

using MemberId = std::uint32_t;
inline constexpr MemberId kNoMember = 0xFFFFFFFFu;

enum class AggregateFunction : std::uint8_t { kSum, kCount, kMin, kMax };
// Value type of a measure's cells: R8 (double) or I4 (32-bit integer, counts).
enum class MeasureType : std::uint8_t { kR8, kI4 };
enum class DimensionType : std::uint8_t { kStandard, kTime };
enum class LevelType : std::uint8_t {
  kRegular, kAll, kYear, kQuarter, kMonth, kWeek, kDay, kDayOfWeek, kDate, kHour, kMinute
};

struct Measure {
  std::u16string name;
  AggregateFunction function = AggregateFunction::kSum;
  MeasureType type = MeasureType::kR8;
  std::u16string format_string;  // as the DDL gave it ("#,##0.00"); empty when none
  bool hidden = false;
};

// A member created by a COMMAND (CREATE MEMBER ...) clause; MDX evaluates it per cell.
struct CalculatedMember {
  std::u16string parent_path;    // what stands before the name, e.g. "[Sales].Measures"
  std::u16string name;           // "Profit" for ...Measures.[Profit]
  std::u16string expression;     // the formula with '' undoubled, e.g. "[Measures].[a]/[Measures].[b]"
  std::u16string format_string;  // FORMAT_STRING, empty when none
  std::u16string command;        // the whole CREATE MEMBER text as written in the DDL
};

struct Level {
  std::u16string name;           // "(All)" for the All level
  std::u16string unique_name;    // "[Dim].[Level]"
  LevelType type = LevelType::kRegular;
  int depth = 0;                 // 0 for the All level when the dimension has one
  bool hide_blank_names = false;
  std::vector<std::u16string> property_names;  // user properties, in DDL order
  std::vector<MemberId> members;               // this level's members in level order
};

// A member of a dimension; compare with ==. Handy for tuples.
struct MemberRef {
  int dimension = -1;
  MemberId id = kNoMember;
  friend bool operator==(const MemberRef&, const MemberRef&) = default;
};

// Iterates the children of one member in order.
class ChildRange {
 public:
  class Iterator {
   public:
    Iterator(const std::uint32_t* subtree_end, MemberId id) : subtree_end_(subtree_end), id_(id) {}
    MemberId operator*() const { return id_; }
    Iterator& operator++() { id_ = subtree_end_[id_]; return *this; }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.id_ == b.id_; }
   private:
    const std::uint32_t* subtree_end_;
    MemberId id_;
  };
  ChildRange(const std::uint32_t* subtree_end, MemberId first, MemberId end)
      : subtree_end_(subtree_end), first_(first), end_(end) {}
  Iterator begin() const { return {subtree_end_, first_}; }
  Iterator end() const { return {subtree_end_, end_}; }
  bool empty() const { return first_ == end_; }
 private:
  const std::uint32_t* subtree_end_;
  MemberId first_, end_;
};

class Dimension {
 public:
  Dimension() = default;
  Dimension(const Dimension&) = delete;
  Dimension& operator=(const Dimension&) = delete;

  std::u16string_view Name() const { return name_; }
  std::u16string UniqueName() const;           // "[Name]" with "]" doubled
  std::u16string_view HierarchyName() const { return name_; }  // one hierarchy, named as the dimension
  DimensionType Type() const { return type_; }
  bool AllowsSiblingsWithSameName() const { return siblings_same_name_; }

  int LevelCount() const { return static_cast<int>(levels_.size()); }
  const Level& GetLevel(int depth) const { return levels_.at(depth); }
  // The depth of the level `name` names (as FindChild finds members); -1 when none.
  int FindLevel(std::u16string_view name) const;
  bool HasAllLevel() const { return has_all_level_; }
  MemberId AllMember() const { return has_all_level_ ? 0 : kNoMember; }
  // The All member, or when there is none the members without a parent.
  std::span<const MemberId> TopMembers() const { return top_members_; }

  MemberId MemberCount() const { return static_cast<MemberId>(parent_.size()); }
  std::u16string_view MemberName(MemberId id) const { return name_of_[id]; }
  std::u16string_view MemberCaption(MemberId id) const { return name_of_[id]; }
  std::u16string_view MemberKey(MemberId id) const { return key_of_[id]; }
  MemberId Parent(MemberId id) const { return parent_[id]; }
  int MemberLevel(MemberId id) const { return level_of_[id]; }
  // Position of the member in its level's member list (for PrevMember, NextMember, ranges).
  std::uint32_t LevelPosition(MemberId id) const { return level_position_[id]; }
  MemberId SubtreeEnd(MemberId id) const { return subtree_end_[id]; }
  bool IsLeaf(MemberId id) const { return subtree_end_[id] == id + 1; }
  ChildRange Children(MemberId id) const {
    return {subtree_end_.data(), IsLeaf(id) ? subtree_end_[id] : id + 1, subtree_end_[id]};
  }
  std::size_t ChildCount(MemberId id) const;
  // "[Dim].[All Dim].[1997].[Q1]": the path of names, "]" doubled, no key parts.
  std::u16string MemberUniqueName(MemberId id) const;
  // Value of user property `index` of the member's level (Level::property_names); empty
  // when out of range.
  std::u16string_view PropertyValue(MemberId id, int index) const;

  // The members under `parent` (kNoMember: the top members) whose names match `name` without
  // regard to case: the first member of each spelling, in member order. What NameChoice picks
  // from.
  std::vector<MemberId> ChildrenNamed(MemberId parent, std::u16string_view name) const;
  // The same among all members of the dimension.
  std::vector<MemberId> MembersNamed(std::u16string_view name) const;
  // The child of `parent` (kNoMember: among the top members) that `name` names, by NameChoice:
  // the first named so exactly, else the first matching it without regard to case; kNoMember
  // when there is none. Throws CubeError, naming them, when case-only matches are spelt
  // differently.
  MemberId FindChild(MemberId parent, std::u16string_view name) const;
  // The same among all members of the dimension, first in member order.
  MemberId FindMemberByName(std::u16string_view name) const;
  // The same among `candidates`, by name or (`by_key`) by key.
  MemberId FindAmong(std::span<const MemberId> candidates, std::u16string_view name, bool by_key) const;
  // Resolves a path-shaped unique name ("[Dim].[All Dim].[1997]" or "[Dim].[1997]" when the
  // path skips the All member); kNoMember when no member has it.
  MemberId FindMemberByUniqueName(std::u16string_view unique_name) const;

 private:
  void AppendMemberUniqueName(MemberId id, std::u16string& out) const;
  friend class CubeFileReader;
  void BuildNameIndex() const;

  std::u16string_view name_;
  DimensionType type_ = DimensionType::kStandard;
  bool siblings_same_name_ = false;
  bool has_all_level_ = false;
  std::vector<Level> levels_;
  std::vector<MemberId> top_members_;
  // Per member, indexed by MemberId.
  std::vector<std::u16string_view> name_of_;
  std::vector<std::u16string_view> key_of_;
  std::vector<MemberId> parent_;
  std::vector<std::uint16_t> level_of_;
  std::vector<std::uint32_t> level_position_;
  std::vector<std::uint32_t> subtree_end_;
  std::vector<std::uint32_t> property_start_;  // into property_values_, MemberCount()+1 entries
  std::vector<std::u16string_view> property_values_;
  MemberId PickMember(const std::vector<MemberId>& spellings, std::u16string_view name) const;

  // Built on first lookup: (parent, case-folded name) -> first such child; for a key whose
  // members are spelt in two or more ways, also the first member of each spelling.
  mutable std::once_flag name_index_once_;
  mutable std::unordered_map<std::u16string, MemberId> name_index_;
  mutable std::unordered_map<std::u16string, std::vector<MemberId>> name_spellings_;
};

// Facts are selected by member subtrees: a fact belongs to member m of a dimension when the
// fact's member in that dimension is m or one of m's descendants.
struct DimensionSelection {
  int dimension = -1;
  std::vector<MemberId> members;
};

struct AggregateRequest {
  // One coordinate per listed member, per axis; a fact counts in every listed member it
  // belongs to (an axis may list a member and its children).
  std::vector<DimensionSelection> axes;
  // A fact must belong to at least one listed member of every filter.
  std::vector<DimensionSelection> filters;
  std::vector<int> measures;  // indices into Cube::Measures()
};

struct AggregateResult {
  std::vector<std::size_t> shape;   // member count of each axis
  std::size_t measure_count = 0;
  // Cell index is row-major over the axes (first axis slowest); values[cell*measure_count+m].
  std::vector<double> values;
  std::vector<std::uint64_t> fact_counts;  // per cell; 0 means the cell is empty

  std::size_t CellCount() const { return fact_counts.size(); }
  bool IsEmpty(std::size_t cell) const { return fact_counts[cell] == 0; }
  double Value(std::size_t cell, std::size_t measure) const { return values[cell * measure_count + measure]; }
};

// Largest grid Aggregate computes; beyond it a request fails with "too large".
inline constexpr std::size_t kMaxAggregateCells = std::size_t{1} << 24;

// Threads one large Aggregate may spread its scan over; 0 (the default) means one per core the
// process may use, 1 keeps every scan on the calling thread. A cell's value is the same bit for
// bit whatever the count, and whatever else the request lists (other cells, its members on an
// axis or as a filter). The environment variable PELMARIS_OLAP_THREADS gives the starting value.
void SetAggregateThreads(unsigned count);
unsigned AggregateThreads();  // the count in effect, at least 1

class CubeFileReader;
class FactLevelIndex;
struct MappedFile;

class Cube {
 public:
  // Opens a cube file; throws CubeError for a missing, truncated, corrupt or newer file.
  static std::shared_ptr<const Cube> Open(const std::filesystem::path& path);
  ~Cube();
  Cube(const Cube&) = delete;
  Cube& operator=(const Cube&) = delete;

  std::u16string_view Name() const { return name_; }
  int DimensionCount() const { return static_cast<int>(dimensions_.size()); }
  const Dimension& GetDimension(int index) const { return *dimensions_.at(index); }
  // By name, exactly first, then without regard to case (see FindChild); -1 when absent.
  int FindDimension(std::u16string_view name) const;
  const std::vector<Measure>& Measures() const { return measures_; }
  int FindMeasure(std::u16string_view name) const;
  const std::vector<CalculatedMember>& CalculatedMembers() const { return calculated_members_; }
  std::uint64_t FactCount() const { return fact_count_; }

  // One pass over the facts; throws CubeError when the grid exceeds kMaxAggregateCells or a
  // fact column is corrupt.
  AggregateResult Aggregate(const AggregateRequest& request) const;

 private:
  friend class CubeFileReader;
  Cube();
  void VerifyColumn(std::size_t column) const;

  std::shared_ptr<const MappedFile> file_;
  std::u16string_view name_;
  std::vector<std::unique_ptr<Dimension>> dimensions_;
  std::vector<Measure> measures_;
  std::vector<CalculatedMember> calculated_members_;
  std::uint64_t fact_count_ = 0;
  // Fact columns: one MemberId column per dimension, then one double column per measure.
  // Each is checked (checksum, id range) on first use.
  struct Column;
  std::vector<std::unique_ptr<Column>> columns_;
  std::unique_ptr<FactLevelIndex> level_index_;
};

}  // namespace pelmaris::olap

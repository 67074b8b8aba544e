#include "platform/olap/cube_model.h"

#include <algorithm>

#include "platform/olap/cube_aggregate.h"
#include "platform/olap/cube_file.h"
#include "platform/olap/cube_storage.h"
#include "platform/olap/fact_level_index.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap {

namespace {

std::u16string IndexKey(MemberId parent, std::u16string_view name) {
  std::u16string key;
  key.reserve(name.size() + 2);
  key += static_cast<char16_t>(parent >> 16);
  key += static_cast<char16_t>(parent & 0xFFFF);
  core::AppendCaseFolded(name, key);
  return key;
}

// Parent kNoMember - 1 never occurs: it keys "anywhere in the dimension".
constexpr MemberId kAnywhere = kNoMember - 1;

// The level whose members, in its order, a selection lists; -1 when it lists something else.
int WholeLevel(const Dimension& dim, const std::vector<MemberId>& members) {
  if (members.empty()) return -1;
  const int level = dim.MemberLevel(members[0]);
  return dim.GetLevel(level).members == members ? level : -1;
}

// A request without filters whose axes each list a whole level small enough reads the facts'
// positions in those levels.
void UseLevelPositions(const Cube& cube, FactLevelIndex& index, const AggregateRequest& request, AggregateColumns& columns) {
  if (!request.filters.empty() || request.axes.empty()) return;
  std::vector<int> levels;
  for (const auto& axis : request.axes) {
    const Dimension& dim = cube.GetDimension(axis.dimension);
    const int level = WholeLevel(dim, axis.members);
    if (!FactLevelIndex::Indexable(dim, level)) return;
    levels.push_back(level);
  }
  for (std::size_t a = 0; a < levels.size(); ++a) {
    const int dimension = request.axes[a].dimension;
    const std::uint8_t* positions =
        index.Positions(cube.GetDimension(dimension), dimension, levels[a], columns.dimensions[dimension], columns.fact_count);
    if (positions == nullptr) return columns.level_positions.clear();
    columns.level_positions.push_back(positions);
  }
}

}  // namespace

// ---- Dimension ----

std::u16string Dimension::UniqueName() const { return Bracket(name_); }

std::size_t Dimension::ChildCount(MemberId id) const {
  std::size_t count = 0;
  for ([[maybe_unused]] MemberId child : Children(id)) ++count;
  return count;
}

std::u16string Dimension::MemberUniqueName(MemberId id) const {
  std::size_t length = name_.size() + 2;
  for (MemberId at = id; at != kNoMember; at = parent_[at]) length += name_of_[at].size() + 3;
  std::u16string out;
  out.reserve(length);  // a "]" in a name makes it grow once more
  AppendMemberUniqueName(id, out);
  return out;
}

// The dimension, then each ancestor from the top: as deep as the levels, built in one string.
void Dimension::AppendMemberUniqueName(MemberId id, std::u16string& out) const {
  if (id == kNoMember) return AppendBracketed(name_, out);
  AppendMemberUniqueName(parent_[id], out);
  out += u'.';
  AppendBracketed(name_of_[id], out);
}

std::u16string_view Dimension::PropertyValue(MemberId id, int index) const {
  std::uint32_t begin = property_start_[id];
  std::uint32_t end = property_start_[id + 1];
  if (index < 0 || static_cast<std::uint32_t>(index) >= end - begin) return {};
  return property_values_[begin + index];
}

void Dimension::BuildNameIndex() const {
  std::call_once(name_index_once_, [this] {
    name_index_.reserve(parent_.size() * 2);
    auto add = [this](std::u16string key, MemberId id) {
      const auto [first, added] = name_index_.try_emplace(key, id);
      if (added || name_of_[first->second] == name_of_[id]) return;
      std::vector<MemberId>& spellings = name_spellings_[std::move(key)];
      if (spellings.empty()) spellings.push_back(first->second);
      const bool known = std::any_of(spellings.begin(), spellings.end(), [&](MemberId other) { return name_of_[other] == name_of_[id]; });
      if (!known) spellings.push_back(id);
    };
    for (MemberId id = 0; id < MemberCount(); ++id) {
      add(IndexKey(parent_[id], name_of_[id]), id);
      add(IndexKey(kAnywhere, name_of_[id]), id);
    }
  });
}

std::vector<MemberId> Dimension::ChildrenNamed(MemberId parent, std::u16string_view name) const {
  BuildNameIndex();
  const std::u16string key = IndexKey(parent, name);
  const auto found = name_index_.find(key);
  if (found == name_index_.end()) return {};
  const auto spelt = name_spellings_.find(key);
  return spelt == name_spellings_.end() ? std::vector<MemberId>{found->second} : spelt->second;
}

MemberId Dimension::PickMember(const std::vector<MemberId>& spellings, std::u16string_view name) const {
  NameChoice<MemberId> choice(name);
  for (MemberId id : spellings) choice.Offer(name_of_[id], id, [&] { return MemberUniqueName(id); });
  return choice.Pick().value_or(kNoMember);
}

int Dimension::FindLevel(std::u16string_view name) const {
  const std::size_t found = PickByName(
      levels_.size(), name, [&](std::size_t i) { return std::u16string_view(levels_[i].name); },
      [&](std::size_t i) { return levels_[i].unique_name; });
  return found == SIZE_MAX ? -1 : static_cast<int>(found);
}

MemberId Dimension::FindAmong(std::span<const MemberId> candidates, std::u16string_view name, bool by_key) const {
  const auto& names = by_key ? key_of_ : name_of_;
  const std::size_t found = PickByName(
      candidates.size(), name, [&](std::size_t i) { return names[candidates[i]]; },
      [&](std::size_t i) { return MemberUniqueName(candidates[i]); });
  return found == SIZE_MAX ? kNoMember : candidates[found];
}

std::vector<MemberId> Dimension::MembersNamed(std::u16string_view name) const { return ChildrenNamed(kAnywhere, name); }

MemberId Dimension::FindChild(MemberId parent, std::u16string_view name) const {
  return PickMember(ChildrenNamed(parent, name), name);
}

MemberId Dimension::FindMemberByName(std::u16string_view name) const { return PickMember(MembersNamed(name), name); }

MemberId Dimension::FindMemberByUniqueName(std::u16string_view unique_name) const {
  bool whole = false;
  const std::vector<UniqueNamePart> parts = SplitUniqueName(unique_name, whole);
  if (!whole || parts.size() < 2 || !EqualsNoCase(parts[0].name, name_)) return kNoMember;
  if (std::any_of(parts.begin(), parts.end(), [](const UniqueNamePart& part) { return part.key; })) return kNoMember;
  auto walk = [&](MemberId from) {
    MemberId at = from;
    for (std::size_t i = 1; i < parts.size(); ++i) {
      at = FindChild(at, parts[i].name);
      if (at == kNoMember) return kNoMember;
    }
    return at;
  };
  MemberId found = walk(kNoMember);
  if (found == kNoMember && has_all_level_) found = walk(AllMember());
  return found;
}

// ---- Cube ----

Cube::Cube() : level_index_(std::make_unique<FactLevelIndex>()) {}
Cube::~Cube() = default;

std::shared_ptr<const Cube> Cube::Open(const std::filesystem::path& path) {
  return CubeFileReader::Read(path);
}

int Cube::FindDimension(std::u16string_view name) const {
  const std::size_t found = PickByName(
      dimensions_.size(), name, [&](std::size_t i) { return dimensions_[i]->Name(); },
      [&](std::size_t i) { return dimensions_[i]->UniqueName(); });
  return found == SIZE_MAX ? -1 : static_cast<int>(found);
}

int Cube::FindMeasure(std::u16string_view name) const {
  const std::size_t found = PickByName(
      measures_.size(), name, [&](std::size_t i) { return std::u16string_view(measures_[i].name); },
      [&](std::size_t i) { return Bracket(kMeasuresName) + u"." + Bracket(measures_[i].name); });
  return found == SIZE_MAX ? -1 : static_cast<int>(found);
}

void Cube::VerifyColumn(std::size_t column_index) const {
  Column& column = *columns_[column_index];
  std::call_once(column.verified_once, [&column] {
    if (CubeChecksum(column.data, column.size) != column.checksum) {
      column.error = "The cube file is damaged (checksum of " + column.label + ").";
      return;
    }
    if (column.member_limit == 0) {
      column.range = RangeOfMeasure(reinterpret_cast<const double*>(column.data), column.size / sizeof(double));
      return;
    }
    const auto* ids = reinterpret_cast<const MemberId*>(column.data);
    std::size_t count = column.size / sizeof(MemberId);
    MemberId highest = 0;
    for (std::size_t row = 0; row < count; ++row) highest = std::max(highest, ids[row]);
    if (count > 0 && highest >= column.member_limit) {
      column.error = "The cube file is damaged (member out of range in " + column.label + ").";
    }
  });
  if (!column.error.empty()) throw CubeError(column.error);
}

AggregateResult Cube::Aggregate(const AggregateRequest& request) const {
  AggregateResult result = PrepareAggregate(*this, request);
  if (result.CellCount() == 0) return result;
  AggregateColumns columns;
  columns.fact_count = fact_count_;
  columns.dimensions.assign(dimensions_.size(), nullptr);
  auto use_dimension = [&](int dimension) {
    VerifyColumn(dimension);
    columns.dimensions[dimension] = reinterpret_cast<const MemberId*>(columns_[dimension]->data);
  };
  for (const auto& filter : request.filters) use_dimension(filter.dimension);
  for (const auto& axis : request.axes) use_dimension(axis.dimension);
  UseLevelPositions(*this, *level_index_, request, columns);
  for (int measure : request.measures) {
    const std::size_t column = dimensions_.size() + measure;
    VerifyColumn(column);
    columns.measures.push_back(reinterpret_cast<const double*>(columns_[column]->data));
    columns.measure_ranges.push_back(columns_[column]->range);
  }
  ScanFacts(*this, request, columns, result);
  return result;
}

}  // namespace pelmaris::olap

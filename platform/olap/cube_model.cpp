#include "platform/olap/cube_model.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "platform/olap/cube_file.h"
#include "platform/olap/cube_storage.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap {

namespace {

constexpr std::uint32_t kNoCoordinate = 0xFFFFFFFFu;

std::u16string IndexKey(MemberId parent, std::u16string_view name) {
  std::u16string key;
  key.reserve(name.size() + 2);
  key += static_cast<char16_t>(parent >> 16);
  key += static_cast<char16_t>(parent & 0xFFFF);
  for (char16_t ch : name) key += FoldCase(ch);
  return key;
}

// Splits "[a].[b]]c].d" into its name parts ("a", "b]c", "d"); false when malformed.
bool SplitUniqueName(std::u16string_view text, std::vector<std::u16string>& parts) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::u16string part;
    if (text[pos] == u'[') {
      ++pos;
      for (;;) {
        if (pos >= text.size()) return false;
        if (text[pos] == u']') {
          if (pos + 1 < text.size() && text[pos + 1] == u']') {
            part += u']';
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        part += text[pos++];
      }
    } else {
      while (pos < text.size() && text[pos] != u'.') part += text[pos++];
    }
    parts.push_back(std::move(part));
    if (pos == text.size()) return true;
    if (text[pos] != u'.') return false;
    ++pos;
  }
  return false;  // ends with "."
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
  std::vector<MemberId> path;
  for (MemberId at = id; at != kNoMember; at = parent_[at]) path.push_back(at);
  std::u16string out = Bracket(name_);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    out += u'.';
    out += Bracket(name_of_[*it]);
  }
  return out;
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
    for (MemberId id = 0; id < MemberCount(); ++id) {
      name_index_.try_emplace(IndexKey(parent_[id], name_of_[id]), id);
      // Parent kNoMember - 1 never occurs: it keys "anywhere in the dimension".
      name_index_.try_emplace(IndexKey(kNoMember - 1, name_of_[id]), id);
    }
  });
}

MemberId Dimension::FindChild(MemberId parent, std::u16string_view name) const {
  BuildNameIndex();
  auto found = name_index_.find(IndexKey(parent, name));
  return found == name_index_.end() ? kNoMember : found->second;
}

MemberId Dimension::FindMemberByName(std::u16string_view name) const {
  BuildNameIndex();
  auto found = name_index_.find(IndexKey(kNoMember - 1, name));
  return found == name_index_.end() ? kNoMember : found->second;
}

MemberId Dimension::FindMemberByUniqueName(std::u16string_view unique_name) const {
  std::vector<std::u16string> parts;
  if (!SplitUniqueName(unique_name, parts) || parts.size() < 2 || !EqualsNoCase(parts[0], name_)) {
    return kNoMember;
  }
  auto walk = [&](MemberId from) {
    MemberId at = from;
    for (std::size_t i = 1; i < parts.size(); ++i) {
      at = FindChild(at, parts[i]);
      if (at == kNoMember) return kNoMember;
    }
    return at;
  };
  MemberId found = walk(kNoMember);
  if (found == kNoMember && has_all_level_) found = walk(AllMember());
  return found;
}

// ---- Cube ----

Cube::Cube() = default;
Cube::~Cube() = default;

std::shared_ptr<const Cube> Cube::Open(const std::filesystem::path& path) {
  return CubeFileReader::Read(path);
}

int Cube::FindDimension(std::u16string_view name) const {
  for (int index = 0; index < DimensionCount(); ++index) {
    if (EqualsNoCase(dimensions_[index]->Name(), name)) return index;
  }
  return -1;
}

int Cube::FindMeasure(std::u16string_view name) const {
  for (std::size_t index = 0; index < measures_.size(); ++index) {
    if (EqualsNoCase(measures_[index].name, name)) return static_cast<int>(index);
  }
  return -1;
}

void Cube::VerifyColumn(std::size_t column_index) const {
  Column& column = *columns_[column_index];
  std::call_once(column.verified_once, [&column] {
    if (CubeChecksum(column.data, column.size) != column.checksum) {
      column.error = "The cube file is damaged (checksum of " + column.label + ").";
      return;
    }
    if (column.member_limit == 0) return;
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

namespace {

// Maps a fact's member to the coordinates of one axis: the listed members it belongs to.
struct AxisMap {
  bool multi = false;
  std::vector<std::uint32_t> single;  // per member: its one coordinate or kNoCoordinate
  std::vector<std::uint32_t> start;   // per member (multi): range into coords
  std::vector<std::uint32_t> coords;
};

AxisMap BuildAxisMap(const Dimension& dim, const std::vector<MemberId>& listed) {
  MemberId count = dim.MemberCount();
  std::vector<std::vector<std::uint32_t>> own(count);
  for (std::size_t coord = 0; coord < listed.size(); ++coord) own[listed[coord]].push_back(static_cast<std::uint32_t>(coord));
  AxisMap map;
  map.start.resize(count + 1);
  // Depth-first order puts a parent's list before its children's.
  for (MemberId id = 0; id < count; ++id) {
    map.start[id] = static_cast<std::uint32_t>(map.coords.size());
    MemberId parent = dim.Parent(id);
    if (parent != kNoMember) {
      for (std::uint32_t at = map.start[parent]; at < map.start[parent + 1]; ++at) map.coords.push_back(map.coords[at]);
    }
    map.coords.insert(map.coords.end(), own[id].begin(), own[id].end());
    map.start[id + 1] = static_cast<std::uint32_t>(map.coords.size());
    if (map.start[id + 1] - map.start[id] > 1) map.multi = true;
  }
  if (!map.multi) {
    map.single.assign(count, kNoCoordinate);
    for (MemberId id = 0; id < count; ++id) {
      if (map.start[id + 1] > map.start[id]) map.single[id] = map.coords[map.start[id]];
    }
  }
  return map;
}

std::vector<std::uint8_t> BuildFilterMask(const Dimension& dim, const std::vector<MemberId>& listed) {
  std::vector<std::uint8_t> mask(dim.MemberCount(), 0);
  for (MemberId member : listed) {
    std::fill(mask.begin() + member, mask.begin() + dim.SubtreeEnd(member), 1);
  }
  return mask;
}

void CheckSelection(const Cube& cube, const DimensionSelection& selection) {
  if (selection.dimension < 0 || selection.dimension >= cube.DimensionCount()) {
    throw CubeError("Aggregate: no dimension " + std::to_string(selection.dimension) + ".");
  }
  const Dimension& dim = cube.GetDimension(selection.dimension);
  for (MemberId member : selection.members) {
    if (member >= dim.MemberCount()) throw CubeError("Aggregate: no member " + std::to_string(member) + " in " + ToUtf8(dim.Name()) + ".");
  }
}

[[noreturn]] void TooLarge() {
  throw CubeError("The query result is too large (more than " + std::to_string(kMaxAggregateCells) + " cells).");
}

// Checks a request and sizes its result; values start where their function starts.
AggregateResult PrepareResult(const Cube& cube, const AggregateRequest& request) {
  AggregateResult result;
  std::size_t cells = 1;
  for (const auto& axis : request.axes) {
    CheckSelection(cube, axis);
    result.shape.push_back(axis.members.size());
    if (!axis.members.empty() && cells > kMaxAggregateCells / axis.members.size()) TooLarge();
    cells *= axis.members.size();
  }
  for (const auto& filter : request.filters) CheckSelection(cube, filter);
  for (int measure : request.measures) {
    if (measure < 0 || static_cast<std::size_t>(measure) >= cube.Measures().size()) {
      throw CubeError("Aggregate: no measure " + std::to_string(measure) + ".");
    }
  }
  std::size_t measure_count = request.measures.size();
  if (measure_count > 1 && cells > kMaxAggregateCells / measure_count) TooLarge();
  result.measure_count = measure_count;
  result.fact_counts.assign(cells, 0);
  result.values.resize(cells * measure_count);
  for (std::size_t m = 0; m < measure_count; ++m) {
    AggregateFunction function = cube.Measures()[request.measures[m]].function;
    double start = function == AggregateFunction::kMin   ? std::numeric_limits<double>::infinity()
                   : function == AggregateFunction::kMax ? -std::numeric_limits<double>::infinity()
                                                         : 0.0;
    for (std::size_t cell = 0; cell < cells; ++cell) result.values[cell * measure_count + m] = start;
  }
  return result;
}

// One pass over the fact columns into a prepared result.
class GridScan {
 public:
  explicit GridScan(AggregateResult& result) : result_(result) {}

  void AddMeasure(AggregateFunction function, const double* column) {
    functions_.push_back(function);
    measures_.push_back(column);
  }
  void AddFilter(const MemberId* column, std::vector<std::uint8_t> mask) {
    filter_columns_.push_back(column);
    filter_masks_.push_back(std::move(mask));
  }
  void AddAxis(const MemberId* column, AxisMap map) {
    multi_ = multi_ || map.multi;
    axis_columns_.push_back(column);
    axis_maps_.push_back(std::move(map));
  }

  void Run(std::size_t fact_count) {
    std::size_t axis_count = axis_maps_.size();
    strides_.assign(axis_count, 1);
    for (std::size_t axis = axis_count; axis-- > 1;) strides_[axis - 1] = strides_[axis] * result_.shape[axis];
    if (multi_) {
      for (std::size_t row = 0; row < fact_count; ++row) {
        if (Passes(row)) VisitCombinations(row);
      }
    } else {
      RunSingle(fact_count);
    }
    // Cells without facts read 0, whatever their function started from.
    for (std::size_t cell = 0; cell < result_.fact_counts.size(); ++cell) {
      if (result_.fact_counts[cell] == 0) std::fill_n(result_.values.begin() + cell * measures_.size(), measures_.size(), 0.0);
    }
  }

 private:
  bool Passes(std::size_t row) const {
    for (std::size_t f = 0; f < filter_columns_.size(); ++f) {
      if (filter_masks_[f][filter_columns_[f][row]] == 0) return false;
    }
    return true;
  }

  void Accumulate(std::size_t cell, std::size_t row) {
    ++result_.fact_counts[cell];
    double* out = result_.values.data() + cell * measures_.size();
    for (std::size_t m = 0; m < measures_.size(); ++m) {
      double value = measures_[m][row];
      switch (functions_[m]) {
        case AggregateFunction::kSum:
        case AggregateFunction::kCount: out[m] += value; break;
        case AggregateFunction::kMin: out[m] = std::min(out[m], value); break;
        case AggregateFunction::kMax: out[m] = std::max(out[m], value); break;
      }
    }
  }

  // Every fact falls under at most one listed member per axis: one lookup per axis gives
  // the cell (offsets premultiplied by their stride). Up to three axes get their pointers in
  // registers, which is most of a scan's time.
  void RunSingle(std::size_t fact_count) {
    for (std::size_t axis = 0; axis < axis_maps_.size(); ++axis) {
      for (auto& coord : axis_maps_[axis].single) {
        if (coord != kNoCoordinate) coord = static_cast<std::uint32_t>(coord * strides_[axis]);
      }
    }
    switch (axis_maps_.size()) {
      case 0: return RunAxes<0>(fact_count);
      case 1: return RunAxes<1>(fact_count);
      case 2: return RunAxes<2>(fact_count);
      case 3: return RunAxes<3>(fact_count);
      default: return RunAxes<0>(fact_count, axis_maps_.size());
    }
  }

  // kAxes > 0: that many axes in fixed arrays; kAxes == 0: `axis_count` axes in general.
  template <std::size_t kAxes>
  void RunAxes(std::size_t fact_count, std::size_t axis_count = kAxes) {
    constexpr std::size_t kSlots = kAxes == 0 ? 1 : kAxes;
    std::array<const std::uint32_t*, kSlots> offsets{};
    std::array<const MemberId*, kSlots> columns{};
    std::vector<const std::uint32_t*> more_offsets;
    for (std::size_t axis = 0; axis < axis_count; ++axis) {
      if (kAxes == 0) {
        more_offsets.push_back(axis_maps_[axis].single.data());
      } else {
        offsets[axis] = axis_maps_[axis].single.data();
        columns[axis] = axis_columns_[axis];
      }
    }
    for (std::size_t row = 0; row < fact_count; ++row) {
      if (!filter_columns_.empty() && !Passes(row)) continue;
      std::size_t cell = 0;
      bool inside = true;
      for (std::size_t axis = 0; axis < axis_count; ++axis) {
        std::uint32_t offset = kAxes == 0 ? more_offsets[axis][axis_columns_[axis][row]] : offsets[axis][columns[axis][row]];
        inside = inside && offset != kNoCoordinate;
        cell += offset;
      }
      if (inside) Accumulate(cell, row);
    }
  }

  // A fact may fall under several listed members per axis: visit every combination.
  void VisitCombinations(std::size_t row) {
    std::size_t axis_count = axis_maps_.size();
    begin_.resize(axis_count);
    end_.resize(axis_count);
    at_.resize(axis_count);
    for (std::size_t axis = 0; axis < axis_count; ++axis) {
      MemberId member = axis_columns_[axis][row];
      begin_[axis] = at_[axis] = axis_maps_[axis].start[member];
      end_[axis] = axis_maps_[axis].start[member + 1];
      if (begin_[axis] == end_[axis]) return;
    }
    for (;;) {
      std::size_t cell = 0;
      for (std::size_t axis = 0; axis < axis_count; ++axis) cell += axis_maps_[axis].coords[at_[axis]] * strides_[axis];
      Accumulate(cell, row);
      std::size_t axis = axis_count;
      while (axis > 0 && ++at_[axis - 1] == end_[axis - 1]) {
        at_[axis - 1] = begin_[axis - 1];
        --axis;
      }
      if (axis == 0) return;
    }
  }

  AggregateResult& result_;
  std::vector<AggregateFunction> functions_;
  std::vector<const double*> measures_;
  std::vector<const MemberId*> filter_columns_;
  std::vector<std::vector<std::uint8_t>> filter_masks_;
  std::vector<const MemberId*> axis_columns_;
  std::vector<AxisMap> axis_maps_;
  bool multi_ = false;
  std::vector<std::size_t> strides_;
  std::vector<std::uint32_t> begin_, end_, at_;
};

}  // namespace

AggregateResult Cube::Aggregate(const AggregateRequest& request) const {
  AggregateResult result = PrepareResult(*this, request);
  if (result.CellCount() == 0) return result;
  auto member_column = [this](int dimension) {
    VerifyColumn(dimension);
    return reinterpret_cast<const MemberId*>(columns_[dimension]->data);
  };
  GridScan scan(result);
  for (int measure : request.measures) {
    std::size_t column = dimensions_.size() + measure;
    VerifyColumn(column);
    scan.AddMeasure(measures_[measure].function, reinterpret_cast<const double*>(columns_[column]->data));
  }
  for (const auto& filter : request.filters) {
    scan.AddFilter(member_column(filter.dimension), BuildFilterMask(*dimensions_[filter.dimension], filter.members));
  }
  for (const auto& axis : request.axes) {
    scan.AddAxis(member_column(axis.dimension), BuildAxisMap(*dimensions_[axis.dimension], axis.members));
  }
  scan.Run(fact_count_);
  return result;
}

}  // namespace pelmaris::olap

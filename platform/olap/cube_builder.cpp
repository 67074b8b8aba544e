#include "platform/olap/cube_builder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <type_traits>
#include <unordered_map>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/core/ascii.h"
#include "platform/data/text_table.h"
#include "platform/olap/exact_sum.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap {

namespace {

constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;
// Levels a parent-child hierarchy may reach; deeper means the data is not a hierarchy.
constexpr int kMaxParentChildDepth = 255;

// The digits of a whole number's text without leading zeros; empty when it is none.
std::optional<std::u16string_view> WholeDigits(std::u16string_view text) {
  if (!text.empty() && text.front() == u'-') text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), core::IsAsciiDigit)) {
    return std::nullopt;
  }
  return text.substr(std::min(text.find_first_not_of(u'0'), text.size()));
}

// Whole numbers of more digits than a double tells apart (19-digit keys), by their digits;
// 0 unless both are whole. The caller found them equal as doubles, so of one sign.
int CompareWholeNumbers(std::u16string_view a, std::u16string_view b) {
  const auto digits_a = WholeDigits(a);
  const auto digits_b = WholeDigits(b);
  if (!digits_a || !digits_b) return 0;
  int order = digits_a->size() != digits_b->size() ? (digits_a->size() < digits_b->size() ? -1 : 1)
                                                   : digits_a->compare(*digits_b);
  order = order < 0 ? -1 : order > 0 ? 1 : 0;
  return a.front() == u'-' ? -order : order;
}

// Numbers before texts, numbers by value, texts without regard to case; values that tie so
// (abc, ABC, 1.0, 1) by their exact text, so that the order never hangs on the source's.
int CompareValues(std::u16string_view a, std::u16string_view b) {
  auto number_a = data::ParseTextReal(a);
  auto number_b = data::ParseTextReal(b);
  int order = 0;
  if (number_a && number_b) {
    order = *number_a != *number_b ? (*number_a < *number_b ? -1 : 1) : CompareWholeNumbers(a, b);
  } else if (number_a || number_b) {
    order = number_a ? -1 : 1;
  } else {
    order = CompareNoCase(a, b);
  }
  if (order != 0) return order;
  return a == b ? 0 : (a < b ? -1 : 1);
}

std::u16string_view Field(const std::vector<std::u16string_view>& fields, int column) {
  if (column < 0 || static_cast<std::size_t>(column) >= fields.size()) return {};
  return fields[column];
}

// The last `size` (< 8) bytes at `bytes` as one word, read in pieces of 4, 2 and 1.
inline std::uint64_t TailWord(const unsigned char* bytes, std::size_t size) {
  std::uint64_t word = 0;
  unsigned shift = 0;
  if (size & 4) {
    std::uint32_t part;
    std::memcpy(&part, bytes, 4);
    word = part;
    bytes += 4;
    shift = 32;
  }
  if (size & 2) {
    std::uint16_t part;
    std::memcpy(&part, bytes, 2);
    word |= std::uint64_t{part} << shift;
    bytes += 2;
    shift += 16;
  }
  if (size & 1) word |= std::uint64_t{*bytes} << shift;
  return word;
}

// Hash of the short keys the build looks up (a member's name, a fact's tuple); inline and
// without a byte loop, as it runs several times per row.
inline std::uint64_t HashOf(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ size;
  auto mix = [&hash](std::uint64_t word) {
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
  };
  for (; size >= 8; size -= 8, bytes += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    mix(word);
  }
  mix(TailWord(bytes, size));
  return hash;
}

// The fact table and its index are large and touched at random: on huge pages they take far
// fewer page faults and TLB misses. Only advice; the kernel may ignore it.
void PreferHugePages(void* data, std::size_t bytes) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) / page * page;
  if (end < begin + kHugePage) return;
  madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Whether `text` equals the same number of units at `stored`; inline, a word at a time, as
// the names compared are short and a library call costs more than the comparison.
inline bool SameText(std::u16string_view text, const char16_t* stored) {
  const auto* a = reinterpret_cast<const unsigned char*>(text.data());
  const auto* b = reinterpret_cast<const unsigned char*>(stored);
  std::size_t size = text.size() * sizeof(char16_t);
  for (; size >= 8; size -= 8, a += 8, b += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return false;
  }
  return TailWord(a, size) == TailWord(b, size);
}

// A column of `count` zero values, on huge pages where the kernel allows: fresh memory of the
// fact table's size would otherwise take a page fault every 4 KB.
template <class T>
std::vector<T> FactColumn(std::size_t count) {
  std::vector<T> column;
  column.reserve(count);
  PreferHugePages(column.data(), count * sizeof(T));
  column.resize(count);
  return column;
}

// Open addressing over ids of the caller's own storage: the caller hashes, and compares an
// id with what it looks for. No allocation per entry, unlike a map of string keys. Only the
// low 32 bits of a hash are kept (and used to place it), which spread well enough.
class IdIndex {
 public:
  template <class Equal>
  std::uint32_t Find(std::uint64_t full_hash, Equal&& equal) const {
    if (slots_.empty()) return kNoNode;
    auto hash = static_cast<std::uint32_t>(full_hash);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.id == kNoNode) return kNoNode;
      if (slot.hash == hash && equal(slot.id)) return slot.id;
    }
  }
  void Prefetch(std::uint64_t full_hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[static_cast<std::uint32_t>(full_hash) & mask_]);
  }
  void Insert(std::uint64_t full_hash, std::uint32_t id) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    Place({static_cast<std::uint32_t>(full_hash), id});
    ++count_;
  }
  void Release() {
    std::vector<Slot>().swap(slots_);
    mask_ = count_ = 0;
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t id = kNoNode;
  };
  void Place(Slot slot) {
    std::size_t at = slot.hash & mask_;
    while (slots_[at].id != kNoNode) at = (at + 1) & mask_;
    slots_[at] = slot;
  }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    const std::size_t size = std::max<std::size_t>(64, old.size() * 2);
    slots_.reserve(size);
    PreferHugePages(slots_.data(), size * sizeof(Slot));
    slots_.assign(size, Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.id != kNoNode) Place(slot);
    }
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

// A growing array of plain values in a mapping of its own. It grows by remapping its pages
// (mremap), never by copying them as a vector of the fact table's size would, again and again.
template <class T>
class PlainArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PlainArray() = default;
  PlainArray(const PlainArray&) = delete;
  PlainArray& operator=(const PlainArray&) = delete;
  ~PlainArray() { Release(); }

  // Room for `count` more values at the end; returns where they go.
  T* Append(std::size_t count) {
    if (size_ + count > capacity_) Grow(size_ + count);
    T* at = data_ + size_;
    size_ += count;
    return at;
  }
  const T* data() const { return data_; }
  T* data() { return data_; }
  const T& operator[](std::size_t index) const { return data_[index]; }
  void Release() {
    if (data_) munmap(data_, capacity_ * sizeof(T));
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  void Grow(std::size_t needed) {
    const std::size_t capacity = std::max({needed, capacity_ * 2, std::size_t{1} << 16});
    void* grown = data_ ? mremap(data_, capacity_ * sizeof(T), capacity * sizeof(T), MREMAP_MAYMOVE)
                        : mmap(nullptr, capacity * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    capacity_ = capacity;
    PreferHugePages(data_, capacity_ * sizeof(T));
  }
  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Where a level's member data comes from: SELECT column indices, -1 when not given.
struct LevelSources {
  int name = -1;
  int key = -1;
  int parent = -1;
  std::vector<int> properties;  // per PROPERTY clause of the level
};

struct Node {
  std::uint32_t parent = kNoNode;
  std::uint16_t level = 0;  // model level (the All level is 0 when present)
  std::u16string name;
  std::u16string key;
  std::vector<std::u16string> properties;
};

struct SortRule {
  SortOrder order = SortOrder::kNone;
  int property = -1;
};

// One dimension of the cube under construction: resolves rows to nodes, then lays the nodes
// out as members.
class DimensionBuilder {
 public:
  explicit DimensionBuilder(const DimensionDef& def) : def_(def) {
    has_all_ = !def.levels.empty() && def.levels.front().is_all;
    std::size_t stored = def.levels.size() - (has_all_ ? 1 : 0);
    if (stored == 0) throw CubeError("Dimension " + ToUtf8(Bracket(def.name)) + " has no levels.");
    if (def.parent_child && stored != 1) {
      throw CubeError("Parent-child dimension " + ToUtf8(Bracket(def.name)) + " must have exactly one level.");
    }
    sources_.resize(stored);
    for (std::size_t l = 0; l < stored; ++l) sources_[l].properties.assign(StoredLevel(l).properties.size(), -1);
    if (has_all_) {
      nodes_.push_back({kNoNode, 0, def.levels.front().name, def.levels.front().name, {}});
      identities_.emplace_back();  // never looked up
    }
  }

  const DimensionDef& Def() const { return def_; }
  std::size_t StoredLevelCount() const { return sources_.size(); }
  const LevelDef& StoredLevel(std::size_t l) const { return def_.levels[l + (has_all_ ? 1 : 0)]; }
  LevelSources& Sources(std::size_t l) { return sources_[l]; }

  void CheckSources() const {
    for (std::size_t l = 0; l < sources_.size(); ++l) {
      if (sources_[l].name < 0 && sources_[l].key < 0) {
        throw CubeError("INSERT INTO gives no column for level " + ToUtf8(Bracket(def_.name)) + "." +
                        ToUtf8(Bracket(StoredLevel(l).name)) + ".");
      }
    }
  }

  std::uint32_t Add(const std::vector<std::u16string_view>& fields) {
    if (def_.parent_child) return AddParentChild(fields);
    return sources_.size() == 1 ? AddStandard(fields) : AddByPath(fields);
  }

  CubeContent::DimensionContent Finish(std::vector<MemberId>& member_of_node);

 private:
  // A dimension of several levels looks the row's whole path up first, one probe instead of
  // one per level: rows equal in the columns that name or key its levels reach the same node.
  std::uint32_t AddByPath(const std::vector<std::u16string_view>& fields) {
    if (path_columns_.empty()) path_columns_ = PathColumns();
    std::uint64_t hash = 0;
    for (int column : path_columns_) {
      const std::u16string_view text = Field(fields, column);
      hash = (hash ^ HashOf(text.data(), text.size() * sizeof(char16_t))) * 0x9E3779B97F4A7C15ull;
    }
    hash ^= hash >> 32;
    const std::uint32_t found = path_index_.Find(hash, [&](std::uint32_t at) { return SamePath(at, fields); });
    if (found != kNoNode) return paths_[found];
    const std::uint32_t node = AddStandard(fields);
    AddPath(hash, fields, node);
    return node;
  }

  std::vector<int> PathColumns() const {
    std::vector<int> columns;
    for (const LevelSources& source : sources_) {
      for (int column : {source.name, source.key}) {
        if (column >= 0 && std::find(columns.begin(), columns.end(), column) == columns.end()) columns.push_back(column);
      }
    }
    return columns;
  }

  // A path record: the node, the length of each path field, then the fields' text in a row.
  bool SamePath(std::uint32_t at, const std::vector<std::u16string_view>& fields) const {
    const std::uint32_t* lengths = paths_.data() + at + 1;
    const auto* text = reinterpret_cast<const char16_t*>(lengths + path_columns_.size());
    for (std::size_t k = 0; k < path_columns_.size(); ++k) {
      const std::u16string_view field = Field(fields, path_columns_[k]);
      if (lengths[k] != field.size() || !SameText(field, text)) return false;
      text += field.size();
    }
    return true;
  }

  void AddPath(std::uint64_t hash, const std::vector<std::u16string_view>& fields, std::uint32_t node) {
    std::size_t units = 0;
    for (int column : path_columns_) units += Field(fields, column).size();
    const std::size_t words = 1 + path_columns_.size() + (units + 1) / 2;
    if (paths_.size() + words >= kNoNode) return;  // no room to remember it: such rows go down the levels
    const auto at = static_cast<std::uint32_t>(paths_.size());
    paths_.resize(paths_.size() + words);
    paths_[at] = node;
    auto* text = reinterpret_cast<char16_t*>(paths_.data() + at + 1 + path_columns_.size());
    for (std::size_t k = 0; k < path_columns_.size(); ++k) {
      const std::u16string_view field = Field(fields, path_columns_[k]);
      paths_[at + 1 + k] = static_cast<std::uint32_t>(field.size());
      text = std::copy(field.begin(), field.end(), text);
    }
    path_index_.Insert(hash, at);
  }

  std::uint32_t AddStandard(const std::vector<std::u16string_view>& fields) {
    std::uint32_t node = has_all_ ? 0 : kNoNode;
    for (std::size_t l = 0; l < sources_.size(); ++l) {
      const LevelSources& source = sources_[l];
      std::u16string_view name = Field(fields, source.name >= 0 ? source.name : source.key);
      std::u16string_view key = source.key >= 0 ? Field(fields, source.key) : name;
      bool last_chance = node == kNoNode && l + 1 == sources_.size();
      if (core::IsBlankText(name) && StoredLevel(l).hide_blank_names && !last_chance) continue;  // ragged: skip the level
      bool by_key = def_.allow_siblings_same_name && source.key >= 0;
      auto level = static_cast<std::uint16_t>(l + (has_all_ ? 1 : 0));
      node = FindOrAdd(node, level, by_key, name, key, source, fields);
    }
    return node;
  }

  // Members are told apart by key (or name without a key column); the first row of a member
  // gives its name, parent and properties.
  std::uint32_t AddParentChild(const std::vector<std::u16string_view>& fields) {
    const LevelSources& source = sources_[0];
    std::u16string_view name = Field(fields, source.name >= 0 ? source.name : source.key);
    std::u16string_view key = source.key >= 0 ? Field(fields, source.key) : name;
    std::uint32_t node = FindOrAdd(kNoNode, 0, true, name, key, source, fields);
    if (node + 1 == nodes_.size() && parent_keys_.size() + (has_all_ ? 1 : 0) < nodes_.size()) {
      parent_keys_.emplace_back(Field(fields, source.parent));
    }
    return node;
  }

  // Members are told apart by key when `by_key`, else by name, under one parent and level.
  std::uint32_t FindOrAdd(std::uint32_t parent, std::uint16_t level, bool by_key, std::u16string_view name,
                          std::u16string_view key, const LevelSources& source,
                          const std::vector<std::u16string_view>& fields) {
    std::u16string_view identity = by_key ? key : name;
    std::uint64_t hash = HashOf(identity.data(), identity.size() * sizeof(char16_t)) ^
                         (std::uint64_t{parent} * 0x9E3779B97F4A7C15ull) ^ (std::uint64_t{level} << 7);
    std::uint32_t found = index_of_.Find(hash, [&](std::uint32_t node) {
      const Identity& at = identities_[node];
      return at.parent == parent && at.level == level && at.size == identity.size() &&
             SameText(identity, identity_text_.data() + at.start);
    });
    if (found != kNoNode) return found;
    if (nodes_.size() >= kNoMember - 1) throw CubeError("Dimension " + ToUtf8(Bracket(def_.name)) + " has too many members.");
    auto node = static_cast<std::uint32_t>(nodes_.size());
    Node added{parent, level, std::u16string(name), std::u16string(key), {}};
    for (int column : source.properties) added.properties.emplace_back(Field(fields, column));
    nodes_.push_back(std::move(added));
    identities_.push_back({identity_text_.size(), parent, static_cast<std::uint32_t>(identity.size()), level});
    identity_text_.insert(identity_text_.end(), identity.begin(), identity.end());
    index_of_.Insert(hash, node);
    return node;
  }

  void LinkParentChild();
  std::vector<SortRule> SortRules() const;

  const DimensionDef& def_;
  bool has_all_ = false;
  std::vector<LevelSources> sources_;
  std::vector<Node> nodes_;
  // What tells a node apart, per node, packed small: the lookups of every row compare these,
  // and the nodes themselves (large, with their strings) would not stay in the cache.
  struct Identity {
    std::size_t start = 0;  // into identity_text_
    std::uint32_t parent = kNoNode;
    std::uint32_t size = 0;
    std::uint16_t level = 0;
  };
  std::vector<Identity> identities_;
  std::vector<char16_t> identity_text_;
  // Rows' whole paths seen so far (path records), for dimensions of several levels.
  std::vector<int> path_columns_;
  std::vector<std::uint32_t> paths_;
  IdIndex path_index_;
  std::vector<std::u16string> parent_keys_;  // parent-child: per node, its parent's key as read
  IdIndex index_of_;
};

// Roots are members whose parent key is blank, their own key or no member's key; they hang
// under the All member when there is one. A parent chain that loops is cut at the member
// where the walk came back, which becomes a root.
void DimensionBuilder::LinkParentChild() {
  const std::uint32_t first = has_all_ ? 1 : 0;
  const std::uint32_t top = has_all_ ? 0 : kNoNode;
  std::unordered_map<std::u16string_view, std::uint32_t> by_key;
  for (std::uint32_t node = first; node < nodes_.size(); ++node) by_key.emplace(nodes_[node].key, node);
  for (std::uint32_t node = first; node < nodes_.size(); ++node) {
    const std::u16string& parent_key = parent_keys_[node - first];
    auto found = parent_key.empty() ? by_key.end() : by_key.find(parent_key);
    nodes_[node].parent = found == by_key.end() || found->second == node ? top : found->second;
  }
  enum : std::uint8_t { kUnseen, kOnPath, kDone };
  std::vector<std::uint8_t> state(nodes_.size(), kUnseen);
  std::vector<int> depth(nodes_.size(), 0);
  if (has_all_) state[0] = kDone;
  std::vector<std::uint32_t> path;
  for (std::uint32_t start = first; start < nodes_.size(); ++start) {
    path.clear();
    std::uint32_t at = start;
    while (at != kNoNode && state[at] == kUnseen) {
      state[at] = kOnPath;
      path.push_back(at);
      at = nodes_[at].parent;
    }
    if (at != kNoNode && state[at] == kOnPath) {
      nodes_[path.back()].parent = top;  // the loop closes here
      at = top;
    }
    int base = at == kNoNode ? -1 : depth[at];
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      depth[*it] = ++base;
      state[*it] = kDone;
    }
  }
  for (std::uint32_t node = first; node < nodes_.size(); ++node) {
    if (depth[node] > kMaxParentChildDepth) {
      throw CubeError("Parent-child dimension " + ToUtf8(Bracket(def_.name)) + " is deeper than " +
                      std::to_string(kMaxParentChildDepth) + " levels.");
    }
    nodes_[node].level = static_cast<std::uint16_t>(depth[node]);
  }
}

std::vector<SortRule> DimensionBuilder::SortRules() const {
  std::vector<SortRule> rules;
  if (has_all_) rules.push_back({});
  for (std::size_t l = 0; l < sources_.size(); ++l) {
    const LevelDef& level = StoredLevel(l);
    SortRule rule{level.sort, -1};
    if (level.sort == SortOrder::kProperty) {
      for (std::size_t p = 0; p < level.properties.size(); ++p) {
        if (EqualsNoCase(level.properties[p], level.sort_property)) rule.property = static_cast<int>(p);
      }
      if (rule.property < 0) {
        throw CubeError("Level " + ToUtf8(Bracket(def_.name)) + "." + ToUtf8(Bracket(level.name)) +
                        " is sorted by the property " + ToUtf8(Bracket(level.sort_property)) + ", which it does not have.");
      }
    }
    rules.push_back(rule);
  }
  return rules;
}

CubeContent::DimensionContent DimensionBuilder::Finish(std::vector<MemberId>& member_of_node) {
  std::vector<SortRule> rules = SortRules();
  CubeContent::DimensionContent out;
  out.name = def_.name;
  out.type = def_.type;
  out.siblings_same_name = def_.allow_siblings_same_name;
  out.has_all_level = has_all_;
  if (has_all_) out.levels.push_back({u"(All)", LevelType::kAll, false, {}});
  if (def_.parent_child) {
    LinkParentChild();
    int depth_count = 1;
    for (const Node& node : nodes_) depth_count = std::max(depth_count, node.level + (has_all_ ? 0 : 1));
    const LevelDef& level = StoredLevel(0);
    for (int depth = 0; depth < depth_count; ++depth) {
      out.levels.push_back({ParentChildLevelName(depth), LevelType::kRegular, false, level.properties});
    }
    SortRule rule = rules.back();
    rules.assign(out.levels.size(), rule);
  } else {
    for (std::size_t l = 0; l < sources_.size(); ++l) {
      const LevelDef& level = StoredLevel(l);
      out.levels.push_back({level.name, level.type, level.hide_blank_names, level.properties});
    }
  }

  // Children in each level's sort order (first appearance when it has none), then numbered
  // depth-first.
  std::vector<std::vector<std::uint32_t>> children(nodes_.size() + 1);
  const std::uint32_t root = static_cast<std::uint32_t>(nodes_.size());
  for (std::uint32_t node = 0; node < nodes_.size(); ++node) {
    children[nodes_[node].parent == kNoNode ? root : nodes_[node].parent].push_back(node);
  }
  auto before = [&](std::uint32_t a, std::uint32_t b) {
    const Node& x = nodes_[a];
    const Node& y = nodes_[b];
    if (x.level != y.level) return x.level < y.level;
    const SortRule& rule = rules[x.level];
    int order = 0;
    switch (rule.order) {
      case SortOrder::kNone: break;
      case SortOrder::kKey: order = CompareValues(x.key, y.key); break;
      case SortOrder::kName: order = CompareValues(x.name, y.name); break;
      case SortOrder::kProperty: order = CompareValues(x.properties[rule.property], y.properties[rule.property]); break;
    }
    return order < 0;
  };
  for (auto& list : children) std::stable_sort(list.begin(), list.end(), before);

  member_of_node.assign(nodes_.size(), kNoMember);
  out.members.reserve(nodes_.size());
  std::vector<std::uint32_t> level_fill(out.levels.size(), 0);
  std::vector<std::pair<std::uint32_t, std::size_t>> stack{{root, 0}};
  while (!stack.empty()) {
    auto& [node, next_child] = stack.back();
    if (next_child == children[node].size()) {
      if (node != root) out.members[member_of_node[node]].subtree_end = static_cast<std::uint32_t>(out.members.size());
      stack.pop_back();
      continue;
    }
    std::uint32_t child = children[node][next_child++];
    auto id = static_cast<MemberId>(out.members.size());
    member_of_node[child] = id;
    Node& source = nodes_[child];
    CubeContent::MemberContent member;
    member.name = std::move(source.name);
    member.key = std::move(source.key);
    member.parent = source.parent == kNoNode ? kNoMember : member_of_node[source.parent];
    member.level = source.level;
    member.level_position = level_fill[source.level]++;
    member.properties = std::move(source.properties);
    out.members.push_back(std::move(member));
    stack.emplace_back(child, 0);
  }
  return out;
}

// Resolves INSERT INTO targets to their destinations.
class TargetMap {
 public:
  TargetMap(const CubeDefinition& definition, std::vector<DimensionBuilder>& dimensions)
      : definition_(definition), dimensions_(dimensions) {}

  void Resolve(const InsertStatement& insert, std::vector<int>& measure_columns) {
    measure_columns.assign(definition_.measures.size(), -1);
    for (std::size_t column = 0; column < insert.targets.size(); ++column) {
      ResolveOne(insert.targets[column], static_cast<int>(column), measure_columns);
    }
    for (auto& dim : dimensions_) dim.CheckSources();
    for (std::size_t m = 0; m < measure_columns.size(); ++m) {
      if (measure_columns[m] < 0) {
        throw CubeError("INSERT INTO gives no column for measure " + ToUtf8(Bracket(definition_.measures[m].name)) + ".");
      }
    }
  }

 private:
  [[noreturn]] static void Unknown(const InsertTarget& target) {
    throw CubeError("INSERT INTO error at position " + std::to_string(target.position) + ": unknown target " +
                    ToUtf8(target.Text()) + ".");
  }

  static bool IsKeyword(const InsertTarget::Part& part, std::u16string_view word) {
    return !part.bracketed && EqualsNoCase(part.text, word);
  }

  void ResolveOne(const InsertTarget& target, int column, std::vector<int>& measure_columns) {
    const auto& parts = target.parts;
    if (parts.size() == 1 && IsKeyword(parts[0], u"SKIPONECOLUMN")) return;
    if (parts.size() == 2 && EqualsNoCase(parts[0].text, kMeasuresName)) {
      for (std::size_t m = 0; m < definition_.measures.size(); ++m) {
        if (EqualsNoCase(definition_.measures[m].name, parts[1].text)) {
          measure_columns[m] = column;
          return;
        }
      }
      Unknown(target);
    }
    DimensionBuilder* dim = nullptr;
    for (auto& candidate : dimensions_) {
      if (EqualsNoCase(candidate.Def().name, parts[0].text)) dim = &candidate;
    }
    if (!dim || parts.size() < 2 || parts.size() > 3) Unknown(target);
    // [d].[l]... names a level; [d].X on a one-level dimension means [d].[l].X.
    std::size_t level = dim->StoredLevelCount();
    for (std::size_t l = 0; l < dim->StoredLevelCount(); ++l) {
      if (parts[1].bracketed && EqualsNoCase(dim->StoredLevel(l).name, parts[1].text)) level = l;
    }
    std::size_t detail = 2;
    if (level == dim->StoredLevelCount()) {
      if (parts.size() != 2 || dim->StoredLevelCount() != 1) Unknown(target);
      level = 0;
      detail = 1;
    }
    LevelSources& sources = dim->Sources(level);
    if (detail == parts.size()) {
      sources.name = column;
      if (sources.key < 0) sources.key = column;
      return;
    }
    const auto& part = parts[detail];
    if (IsKeyword(part, u"NAME")) {
      sources.name = column;
    } else if (IsKeyword(part, u"KEY") || (part.bracketed && EqualsNoCase(part.text, u"key"))) {
      sources.key = column;
    } else if (part.bracketed && EqualsNoCase(part.text, u"parent")) {
      sources.parent = column;  // used by parent-child dimensions only
    } else {
      const auto& names = dim->StoredLevel(level).properties;
      auto found = std::find_if(names.begin(), names.end(), [&](const auto& name) { return EqualsNoCase(name, part.text); });
      if (found == names.end()) Unknown(target);
      sources.properties[found - names.begin()] = column;
    }
  }

  const CubeDefinition& definition_;
  std::vector<DimensionBuilder>& dimensions_;
};

// Facts grouped by their tuple of nodes, one aggregate per measure. A fact's SUM is the Double
// nearest the exact sum of its rows' Doubles: it is held as one Double while every add is exact
// (whole numbers, a fact of one row), and moves to an ExactSum of its own at the first add that
// would round; its slot then holds a NaN whose payload numbers that ExactSum.
//
// Rows wait in a small batch before they meet the index: each row's slot is fetched while
// the rows after it are read, so a probe of the (large, randomly touched) index seldom waits
// on memory. The batch is folded in row order, so facts are numbered as the rows come.
class FactTable {
 public:
  FactTable(std::size_t dimension_count, const std::vector<Measure>& measures)
      : dimensions_(dimension_count), functions_(measures.size()) {
    for (std::size_t m = 0; m < measures.size(); ++m) functions_[m] = measures[m].function;
    batch_tuples_.resize(kBatch * dimensions_);
    batch_values_.resize(kBatch * functions_.size());
  }

  void Add(const std::vector<std::uint32_t>& tuple, const std::vector<std::u16string_view>& fields,
           const std::vector<int>& measure_columns) {
    const std::uint64_t hash = HashOf(tuple.data(), tuple.size() * sizeof(std::uint32_t));
    index_.Prefetch(hash);
    batch_hashes_[batched_] = hash;
    std::copy(tuple.begin(), tuple.end(), batch_tuples_.begin() + batched_ * dimensions_);
    double* values = batch_values_.data() + batched_ * functions_.size();
    for (std::size_t m = 0; m < functions_.size(); ++m) values[m] = RowValue(functions_[m], Field(fields, measure_columns[m]));
    if (++batched_ == kBatch) Flush();
  }

  // The columns, member ids in place of nodes; MIN/MAX facts without any value are 0. What
  // the columns were made from goes as soon as they hold it: the peak of a large build is here.
  void Finish(const std::vector<std::vector<MemberId>>& member_of_node, CubeContent& content) {
    Flush();
    index_.Release();
    for (std::size_t d = 0; d < dimensions_; ++d) {
      std::vector<MemberId> column = FactColumn<MemberId>(count_);
      for (std::size_t fact = 0; fact < count_; ++fact) column[fact] = member_of_node[d][nodes_[fact * dimensions_ + d]];
      content.member_columns.push_back(std::move(column));
    }
    nodes_.Release();
    for (std::size_t m = 0; m < functions_.size(); ++m) {
      std::vector<double> column = FactColumn<double>(count_);
      for (std::size_t fact = 0; fact < count_; ++fact) {
        double value = values_[fact * functions_.size() + m];
        if (functions_[m] == AggregateFunction::kSum && std::isnan(value)) value = exact_[ExactIndex(value)].Value();
        column[fact] = std::isnan(value) ? 0 : value;
      }
      content.measure_columns.push_back(std::move(column));
    }
    values_.Release();
    exact_.clear();
  }

 private:
  static constexpr std::size_t kBatch = 16;
  static constexpr std::uint64_t kQuietNan = 0x7FF8000000000000u;

  static std::size_t ExactIndex(double slot) { return std::bit_cast<std::uint64_t>(slot) & ~kQuietNan; }

  void Flush() {
    for (std::size_t row = 0; row < batched_; ++row) {
      Fold(batch_hashes_[row], batch_tuples_.data() + row * dimensions_, batch_values_.data() + row * functions_.size());
    }
    batched_ = 0;
  }

  static double Initial(AggregateFunction function) {
    return function == AggregateFunction::kMin || function == AggregateFunction::kMax
               ? std::numeric_limits<double>::quiet_NaN()
               : 0.0;
  }

  // A row's contribution to one measure: 1 or 0 for COUNT; else its number, NaN when the
  // field has none (an empty or non-numeric field, as the text driver reads it; a parsed
  // number is never NaN).
  static double RowValue(AggregateFunction function, std::u16string_view text) {
    if (function == AggregateFunction::kCount) return text.empty() ? 0 : 1;
    return data::ParseTextReal(text).value_or(std::numeric_limits<double>::quiet_NaN());
  }

  // Adds a row's number to a fact's SUM slot.
  void AddToSum(double& slot, double number) {
    if (std::isnan(slot)) return exact_[ExactIndex(slot)].Add(number);
    const double sum = slot + number;
    const double back = sum - slot;
    if (std::isfinite(sum) && (slot - (sum - back)) + (number - back) == 0) {
      slot = sum;
      return;
    }
    exact_.emplace_back();
    exact_.back().Add(slot);
    exact_.back().Add(number);
    slot = std::bit_cast<double>(kQuietNan | (exact_.size() - 1));
  }

  void Fold(std::uint64_t hash, const std::uint32_t* tuple, const double* row_values) {
    std::uint32_t fact = index_.Find(hash, [&](std::uint32_t at) {
      return std::equal(tuple, tuple + dimensions_, nodes_.data() + std::size_t{at} * dimensions_);
    });
    if (fact == kNoNode) {
      if (count_ >= kNoNode - 1) throw CubeError("The cube has too many facts.");
      fact = count_++;
      index_.Insert(hash, fact);
      std::copy(tuple, tuple + dimensions_, nodes_.Append(dimensions_));
      double* start = values_.Append(functions_.size());
      for (AggregateFunction function : functions_) *start++ = Initial(function);
    }
    double* values = values_.data() + std::size_t{fact} * functions_.size();
    for (std::size_t m = 0; m < functions_.size(); ++m) {
      const double number = row_values[m];
      double& value = values[m];
      if (std::isnan(number)) continue;
      switch (functions_[m]) {
        case AggregateFunction::kMin: value = std::isnan(value) ? number : std::min(value, number); break;
        case AggregateFunction::kMax: value = std::isnan(value) ? number : std::max(value, number); break;
        case AggregateFunction::kCount: value += number; break;  // 1 or 0
        case AggregateFunction::kSum: AddToSum(value, number); break;
      }
    }
  }

  std::size_t dimensions_;
  std::vector<AggregateFunction> functions_;
  // Row-major while building (one cache line per fact), turned into columns at the end.
  PlainArray<std::uint32_t> nodes_;
  PlainArray<double> values_;
  std::vector<ExactSum> exact_;  // the SUMs an add would have rounded
  IdIndex index_;
  std::uint32_t count_ = 0;
  // Rows read but not yet folded in.
  std::size_t batched_ = 0;
  std::array<std::uint64_t, kBatch> batch_hashes_{};
  std::vector<std::uint32_t> batch_tuples_;
  std::vector<double> batch_values_;
};

class CountingSource : public CubeRowSource {
 public:
  explicit CountingSource(CubeRowSource& inner) : inner_(inner) {}
  const std::vector<std::u16string>& ColumnNames() const override { return inner_.ColumnNames(); }
  bool Next(std::vector<std::u16string_view>& fields) override {
    if (!inner_.Next(fields)) return false;
    ++count;
    return true;
  }
  std::uint64_t count = 0;

 private:
  CubeRowSource& inner_;
};

std::vector<int> MapColumns(const InsertStatement& insert, const CubeRowSource& rows) {
  const auto& names = rows.ColumnNames();
  std::vector<int> map;
  for (const auto& wanted : insert.columns) {
    auto found = std::find_if(names.begin(), names.end(), [&](const auto& name) { return EqualsNoCase(name, wanted); });
    if (found == names.end()) {
      throw CubeError("The column " + ToUtf8(Bracket(wanted)) + " of the SELECT list is not in " + ToUtf8(Bracket(insert.table)) + ".");
    }
    map.push_back(static_cast<int>(found - names.begin()));
  }
  return map;
}

}  // namespace

std::u16string ParentChildLevelName(int depth) {
  std::string number = std::to_string(depth + 1);
  if (number.size() < 2) number.insert(0, "0");
  return u"Level " + FromUtf8(number);
}

CubeContent BuildCubeContent(const CubeDefinition& definition, const InsertStatement& insert, CubeRowSource& rows) {
  if (!EqualsNoCase(definition.name, insert.cube_name)) {
    throw CubeError("INSERT INTO names the cube " + ToUtf8(Bracket(insert.cube_name)) + " but CREATE CUBE defines " +
                    ToUtf8(Bracket(definition.name)) + ".");
  }
  std::vector<DimensionBuilder> dimensions;
  dimensions.reserve(definition.dimensions.size());
  for (std::size_t d = 0; d < definition.dimensions.size(); ++d) dimensions.emplace_back(definition.dimensions[d]);
  std::vector<int> measure_columns;
  TargetMap(definition, dimensions).Resolve(insert, measure_columns);

  // Targets point at SELECT positions; the source orders its columns its own way.
  std::vector<int> source_of = MapColumns(insert, rows);
  std::vector<std::u16string_view> raw, fields(insert.columns.size());
  std::vector<std::uint32_t> tuple(dimensions.size());
  FactTable facts(dimensions.size(), definition.measures);
  while (rows.Next(raw)) {
    for (std::size_t column = 0; column < source_of.size(); ++column) fields[column] = Field(raw, source_of[column]);
    for (std::size_t d = 0; d < dimensions.size(); ++d) tuple[d] = dimensions[d].Add(fields);
    facts.Add(tuple, fields, measure_columns);
  }

  CubeContent content;
  content.name = definition.name;
  std::vector<std::vector<MemberId>> member_of_node(dimensions.size());
  for (std::size_t d = 0; d < dimensions.size(); ++d) content.dimensions.push_back(dimensions[d].Finish(member_of_node[d]));
  content.measures = definition.measures;
  content.calculated_members = definition.calculated_members;
  facts.Finish(member_of_node, content);
  return content;
}

std::uint64_t BuildCubeFile(std::u16string_view create_cube, std::u16string_view insert_into,
                            std::u16string_view source_dsn, const RowSourceOpener& opener,
                            const std::filesystem::path& path, const CubeFileCheck& check) {
  CubeDefinition definition = ParseCreateCube(create_cube);
  InsertStatement insert = ParseInsertInto(insert_into);
  std::unique_ptr<CubeRowSource> rows = opener(source_dsn, insert.table);
  CountingSource counted(*rows);
  CubeContent content = BuildCubeContent(definition, insert, counted);
  WriteCubeFile(content, path, check);
  return counted.count;
}

}  // namespace pelmaris::olap

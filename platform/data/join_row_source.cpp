#include "platform/data/join_row_source.h"

#include <span>

#include "platform/data/ado_types.h"
#include "platform/data/connection_string.h"
#include "platform/data/join_key_index.h"
#include "platform/data/ole_date.h"

namespace pelmaris::data {
namespace {

using core::Variant;
using core::VarType;

// A column of the join: the table and the place of the column among those read from it.
struct ColumnRef {
  size_t table = 0;
  size_t slot = 0;
};

bool IsTextType(int type) { return type == adVarWChar || type == adLongVarWChar; }
bool IsNumberType(int type) { return type == adInteger || type == adDouble; }
// Types whose values come back from the engine as they went in, or as AsStored makes them.
bool IsStreamedType(int type) { return IsTextType(type) || IsNumberType(type) || type == adDate; }

// The value as the engine hands it back: a date through its ISO text (whole seconds), a zero
// without its sign.
void AsStored(const Variant& value, int type, Variant& out) {
  if (type == adDate && value.Type() == VarType::Date) {
    const auto parts = ParseDateText(FormatIsoDate(PartsFromSerial(value.GetDate())));
    out = parts ? Variant::Date(SerialFromParts(*parts)) : Variant::Null();
  } else if (value.Type() == VarType::R8 && value.GetR8() == 0) {
    out = Variant(0.0);
  } else {
    out = value;
  }
}

struct JoinedTable {
  std::u16string name;
  std::vector<ColumnInfo> columns;  // all of the table's
  std::vector<size_t> selection;    // the columns read, by their place in columns
  // The equalities joining this table: a column of an earlier table, and one of this.
  std::vector<std::pair<ColumnRef, size_t>> keys;
  std::vector<Variant> rows;  // held tables only: selection.size() values a row, one row after another
  JoinKeyIndex index;
  std::vector<const JoinSelect::Condition*> conditions;  // what its rows must meet
  std::optional<std::vector<bool>> kept;  // by row of the table: whether it meets them

  size_t Slot(size_t column) {
    for (size_t slot = 0; slot < selection.size(); ++slot) {
      if (selection[slot] == column) return slot;
    }
    selection.push_back(column);
    return selection.size() - 1;
  }
  int SlotType(size_t slot) const { return columns[selection[slot]].type; }
};

class Planner {
 public:
  Planner(const JoinSelect& select, const JoinTables& store) : select_(select), store_(store) {}

  bool Plan() {
    for (const auto& written : select_.tables) {
      const auto resolved = store_.resolve(written.name);
      if (!resolved) return false;
      // The engine sees the store's name; a different spelling could qualify columns otherwise.
      if (written.alias.empty() && *resolved != written.name) return false;
      for (const auto& table : tables_) {
        if (table.name == *resolved) return false;
      }
      JoinedTable table;
      table.name = *resolved;
      table.columns = store_.columns(table.name);
      if (HasDuplicateNames(table.columns)) return false;
      tables_.push_back(std::move(table));
    }
    for (size_t level = 1; level < tables_.size(); ++level) {
      for (const auto& [first, second] : select_.tables[level].on) {
        if (!AddKey(level, first, second)) return false;
      }
    }
    for (const auto& column : select_.columns) {
      const auto found = Find(column);
      if (!found || !IsStreamedType(tables_[found->table].columns[found->slot].type)) return false;
      const ColumnInfo& info = tables_[found->table].columns[found->slot];
      outputs_.push_back({found->table, tables_[found->table].Slot(found->slot)});
      columns_.push_back({info.name, info.type, info.type == adVarWChar ? 255 : 0});
    }
    for (const auto& condition : select_.conditions) {
      const auto table = ConditionTable(condition);
      if (!table) return false;
      tables_[*table].conditions.push_back(&condition);
    }
    // Inner joins: a condition on one held table only drops that table's rows before the join.
    for (size_t level = 1; level < tables_.size(); ++level) {
      JoinedTable& table = tables_[level];
      if (table.conditions.empty()) continue;
      if (!store_.filter) return false;
      const auto& written = select_.tables[level];
      table.kept = store_.filter(table.name, written.alias.empty() ? written.name : written.alias, table.conditions);
      if (!table.kept) return false;
    }
    return true;
  }

  std::vector<JoinedTable>& Tables() { return tables_; }
  std::vector<ColumnRef>& Outputs() { return outputs_; }
  std::vector<ColumnInfo>& Columns() { return columns_; }

 private:
  static bool HasDuplicateNames(const std::vector<ColumnInfo>& columns) {
    for (size_t i = 0; i < columns.size(); ++i) {
      for (size_t k = 0; k < i; ++k) {
        if (EqualsNoCase(columns[i].name, columns[k].name)) return true;
      }
    }
    return false;
  }

  // The table and column (its place among all the table's columns) a reference names.
  std::optional<ColumnRef> Find(const JoinSelect::Column& column) const {
    std::optional<ColumnRef> found;
    for (size_t table = 0; table < tables_.size(); ++table) {
      const auto& written = select_.tables[table];
      if (!column.qualifier.empty() && !EqualsNoCase(written.alias.empty() ? written.name : written.alias, column.qualifier)) {
        continue;
      }
      const auto& columns = tables_[table].columns;
      for (size_t index = 0; index < columns.size(); ++index) {
        if (!EqualsNoCase(columns[index].name, column.name)) continue;
        if (found) return std::nullopt;  // ambiguous: the engine says so
        found = ColumnRef{table, index};
      }
    }
    return found;
  }

  // The held table whose columns are all that a condition reads; none for the first table,
  // for more than one and for a condition that reads no column.
  std::optional<size_t> ConditionTable(const JoinSelect::Condition& condition) const {
    std::optional<size_t> found;
    for (const auto& name : condition.names) {
      std::optional<size_t> table;
      for (size_t index = 0; index < tables_.size(); ++index) {
        const auto& written = select_.tables[index];
        const bool named = name.qualifier.empty() ? HasColumn(tables_[index], name.name)
                                                  : EqualsNoCase(written.alias.empty() ? written.name : written.alias, name.qualifier);
        if (!named) continue;
        if (table) return std::nullopt;  // ambiguous
        table = index;
      }
      if (!table && !name.qualifier.empty()) return std::nullopt;
      if (!table) continue;  // a keyword, or text in double quotes
      if (found && *found != *table) return std::nullopt;
      found = table;
    }
    if (!found || *found == 0) return std::nullopt;
    return found;
  }

  static bool HasColumn(const JoinedTable& table, const std::u16string& name) {
    for (const auto& column : table.columns) {
      if (EqualsNoCase(column.name, name)) return true;
    }
    return false;
  }

  bool AddKey(size_t level, const JoinSelect::Column& a, const JoinSelect::Column& b) {
    auto first = Find(a);
    auto second = Find(b);
    if (!first || !second) return false;
    if (first->table == level) std::swap(first, second);
    if (second->table != level || first->table >= level) return false;
    const int first_type = tables_[first->table].columns[first->slot].type;
    const int second_type = tables_[level].columns[second->slot].type;
    const bool same_kind = (IsTextType(first_type) && IsTextType(second_type)) || (IsNumberType(first_type) && IsNumberType(second_type));
    if (!same_kind) return false;
    const ColumnRef earlier{first->table, tables_[first->table].Slot(first->slot)};
    tables_[level].keys.push_back({earlier, tables_[level].Slot(second->slot)});
    return true;
  }

  const JoinSelect& select_;
  const JoinTables& store_;
  std::vector<JoinedTable> tables_;
  std::vector<ColumnRef> outputs_;
  std::vector<ColumnInfo> columns_;
};

class JoinRowSource : public RowSource {
 public:
  JoinRowSource(Planner& plan, const JoinTables& store)
      : tables_(std::move(plan.Tables())), outputs_(std::move(plan.Outputs())), columns_(std::move(plan.Columns())) {
    for (size_t level = 1; level < tables_.size(); ++level) Hold(tables_[level], store);
    first_ = store.open(tables_[0].name, tables_[0].selection);
    matches_.resize(tables_.size());
    positions_.resize(tables_.size());
    converted_.resize(outputs_.size());
    current_.resize(outputs_.size());
    for (size_t i = 0; i < outputs_.size(); ++i) {
      const int type = columns_[i].type;
      converts_.push_back(outputs_[i].table == 0 && type == adDate);
    }
  }

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }
  bool IsRowset() const override { return true; }

  // Depth first: the deepest table moves on, and a table out of matches hands back to the
  // one before it.
  bool Next() override {
    const size_t last = tables_.size() - 1;
    size_t level = started_ ? last : 0;
    started_ = true;
    for (;;) {
      if (!Step(level)) {
        if (level == 0) return false;
        --level;
        continue;
      }
      if (level == last) break;
      ++level;
      Enter(level);
    }
    static const Variant kZero(0.0);
    for (size_t i = 0; i < outputs_.size(); ++i) {
      if (converts_[i]) {
        AsStored(first_->Value(outputs_[i].slot), columns_[i].type, converted_[i]);
        current_[i] = &converted_[i];
        continue;
      }
      const Variant& value = At(outputs_[i]);
      current_[i] = value.Type() == VarType::R8 && value.GetR8() == 0 ? &kZero : &value;  // as AsStored gives it
    }
    return true;
  }

  const Variant& Value(size_t column) const override { return *current_[column]; }

 private:
  static void Hold(JoinedTable& table, const JoinTables& store) {
    auto rows = store.open(table.name, table.selection);
    const size_t width = table.selection.size();
    std::vector<const Variant*> key(table.keys.size());
    std::uint32_t row = 0;
    for (size_t read = 0; rows->Next(); ++read) {
      if (table.kept && (read >= table.kept->size() || !(*table.kept)[read])) continue;
      const size_t first = table.rows.size();
      table.rows.resize(first + width);
      for (size_t slot = 0; slot < width; ++slot) AsStored(rows->Value(slot), table.SlotType(slot), table.rows[first + slot]);
      for (size_t i = 0; i < key.size(); ++i) key[i] = &table.rows[first + table.keys[i].second];
      table.index.Add(key, row++);
    }
  }

  const Variant& At(ColumnRef ref) const {
    if (ref.table == 0) return first_->Value(ref.slot);
    const JoinedTable& table = tables_[ref.table];
    return table.rows[matches_[ref.table][positions_[ref.table]] * table.selection.size() + ref.slot];
  }

  bool Step(size_t level) {
    if (level == 0) return first_->Next();
    return ++positions_[level] < matches_[level].size();
  }

  // The rows of the table at level that match the current rows before it.
  void Enter(size_t level) {
    JoinedTable& table = tables_[level];
    positions_[level] = static_cast<size_t>(-1);
    key_.resize(table.keys.size());
    for (size_t i = 0; i < key_.size(); ++i) key_[i] = &At(table.keys[i].first);
    matches_[level] = table.index.Find(key_);
  }

  std::vector<JoinedTable> tables_;
  std::vector<ColumnRef> outputs_;
  std::vector<ColumnInfo> columns_;
  std::unique_ptr<RowSource> first_;
  std::vector<std::span<const std::uint32_t>> matches_;  // by level: the held rows matching the rows before
  std::vector<size_t> positions_;
  std::vector<bool> converts_;
  std::vector<Variant> converted_;
  std::vector<const Variant*> current_;  // the values of the current row, by output column
  std::vector<const Variant*> key_;  // the join values of the rows before a level
  bool started_ = false;
};

}  // namespace

std::unique_ptr<RowSource> OpenJoinRows(const JoinSelect& select, const JoinTables& tables) {
  Planner plan(select, tables);
  if (!plan.Plan()) return nullptr;
  return std::make_unique<JoinRowSource>(plan, tables);
}

}  // namespace pelmaris::data

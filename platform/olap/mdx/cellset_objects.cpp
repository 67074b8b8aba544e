#include "platform/olap/mdx/cellset_objects.h"

#include <functional>

#include "platform/olap/adomd_catalog.h"
#include "platform/olap/mdx/execute_query.h"
#include "platform/olap/mdx/flat_rowset.h"
#include "platform/olap/mdx/open_cubes.h"
#include "platform/olap/olap_text.h"
#include "platform/script/object_registry.h"
#include "platform/script/value_ops.h"

namespace pelmaris::olap::mdx {

namespace {

using core::DispatchError;
using core::Variant;
using Args = std::span<Variant>;

// What a failed Open reports in Err.Number (E_FAIL, as the provider did).
constexpr std::int32_t kProviderFailure = static_cast<std::int32_t>(0x80004005u);
constexpr int kStateClosed = 0;
constexpr int kStateOpen = 1;

[[noreturn]] void OutOfRange() {
  throw DispatchError(core::dispatch_errors::kSubscriptOutOfRange, u"Subscript out of range");
}

// Axes, Positions, Members and Properties: Count, Item as the default, For Each. Items are
// made when asked for, so walking a long axis stays linear. A list whose items have names
// (Properties) takes a name, ignoring case, as well as an index.
class ListObject : public core::DispatchObject<ListObject> {
 public:
  ListObject(CString type_name, int count, std::function<Variant(int)> make_item,
             std::function<CString(int)> name_of = nullptr)
      : type_name_(std::move(type_name)), count_(count), make_item_(std::move(make_item)), name_of_(std::move(name_of)) {}

  static const core::MemberTable<ListObject>& Members() {
    static const auto table = core::MemberTable<ListObject>()
                                  .Property(u"Count", [](ListObject& self, Args) { return Variant(self.count_); })
                                  .Property(u"Item", [](ListObject& self, Args args) { return self.Item(args); })
                                  .Default(u"Item");
    return table;
  }
  CString TypeName() const override { return type_name_; }

  std::unique_ptr<core::Enumerator> NewEnum() override {
    class Walk : public core::Enumerator {
     public:
      explicit Walk(std::shared_ptr<ListObject> list) : list_(std::move(list)) {}
      bool Next(Variant& item) override {
        if (next_ >= list_->count_) return false;
        item = list_->Item(next_++);
        return true;
      }

     private:
      std::shared_ptr<ListObject> list_;
      int next_ = 0;
    };
    return std::make_unique<Walk>(std::static_pointer_cast<ListObject>(shared_from_this()));
  }

  Variant Item(int index) const {
    if (index < 0 || index >= count_) OutOfRange();
    return make_item_(index);
  }

  // Item(index), or Item("name") on a list with names.
  Variant Item(Args args) const {
    core::RequireArgs(args, 1, 1);
    if (!name_of_ || !args[0].IsString()) return Item(script::ToLong(args[0]));
    std::size_t found = SIZE_MAX;
    auto name = [&](std::size_t i) { return std::u16string(name_of_(static_cast<int>(i)).Str()); };
    try {
      found = PickByName(static_cast<std::size_t>(count_), args[0].GetString().Str(), name, name);
    } catch (const CubeError& error) {
      throw DispatchError(core::dispatch_errors::kInvalidCall, CString(error.what()));
    }
    if (found != SIZE_MAX) return make_item_(static_cast<int>(found));
    throw DispatchError(core::dispatch_errors::kInvalidCall, u"The collection has no property " + args[0].GetString() + u".");
  }

 private:
  CString type_name_;
  int count_;
  std::function<Variant(int)> make_item_;
  std::function<CString(int)> name_of_;  // empty for lists without names
};

using CellsetPtr = std::shared_ptr<const Cellset>;

// A collection property: the collection itself, or with an argument its item, so that
// cst.Axes(0) reads like cst.Axes.Item(0).
Variant ListOrItem(std::shared_ptr<ListObject> list, Args args) {
  if (args.empty()) return Variant(std::static_pointer_cast<core::Dispatch>(std::move(list)));
  return list->Item(args);
}

using PropertyList = std::vector<std::pair<CString, Variant>>;

// Properties, Properties(index) or Properties("name"), and the same through Item.
Variant PropertiesOf(PropertyList list, Args args) {
  auto shared = std::make_shared<const PropertyList>(std::move(list));
  auto make = [shared](int i) {
    const auto& [name, value] = (*shared)[i];
    return Variant(NewPropertyObject(name, value));
  };
  auto name_of = [shared](int i) { return (*shared)[i].first; };
  return ListOrItem(std::make_shared<ListObject>(u"Properties", static_cast<int>(shared->size()), make, name_of), args);
}

class MemberObject : public core::DispatchObject<MemberObject> {
 public:
  MemberObject(CellsetPtr cellset, const CellsetMember& member) : cellset_(std::move(cellset)), member_(member) {}
  static const core::MemberTable<MemberObject>& Members() {
    static const auto table =
        core::MemberTable<MemberObject>()
            .Property(u"Name", [](MemberObject& self, Args) { return Variant(self.member_.name); })
            .Property(u"UniqueName", [](MemberObject& self, Args) { return Variant(self.member_.unique_name); })
            .Property(u"Caption", [](MemberObject& self, Args) { return Variant(self.member_.caption); })
            .Property(u"LevelDepth", [](MemberObject& self, Args) { return Variant(self.member_.level_depth); })
            .Property(u"LevelName", [](MemberObject& self, Args) { return Variant(self.member_.level_name); })
            .Property(u"ChildCount", [](MemberObject& self, Args) { return Variant(static_cast<int>(self.member_.child_count)); })
            .Property(u"Type", [](MemberObject& self, Args) { return Variant(self.Type()); })
            .Property(u"Description", [](MemberObject&, Args) { return Variant(CString()); })
            .Property(u"DrilledDown", [](MemberObject&, Args) { return Variant(false); })
            .Property(u"ParentSameAsPrev", [](MemberObject&, Args) { return Variant(false); })
            .Property(u"Properties", [](MemberObject& self, Args args) { return PropertiesOf(self.member_.properties, args); })
            .Default(u"Name");
    return table;
  }
  CString TypeName() const override { return u"Member"; }

 private:
  int Type() const {
    if (member_.calculated) return kMemberFormula;
    if (member_.dimension_name.CompareNoCase(kMeasuresName.data()) == 0) return kMemberMeasure;
    if (member_.level_depth == 0 && member_.level_name == CString(u"(All)")) return kMemberAll;
    return kMemberRegular;
  }
  CellsetPtr cellset_;  // keeps member_ alive
  const CellsetMember& member_;
};

class PositionObject : public core::DispatchObject<PositionObject> {
 public:
  PositionObject(CellsetPtr cellset, const CellsetPosition& position) : cellset_(std::move(cellset)), position_(position) {}
  static const core::MemberTable<PositionObject>& Members() {
    static const auto table =
        core::MemberTable<PositionObject>()
            .Property(u"Ordinal", [](PositionObject& self, Args) { return Variant(self.position_.ordinal); })
            .Property(u"Members", [](PositionObject& self, Args args) { return ListOrItem(self.MemberList(), args); })
            .Default(u"Members");
    return table;
  }
  CString TypeName() const override { return u"Position"; }

 private:
  std::shared_ptr<ListObject> MemberList() const {
    CellsetPtr cellset = cellset_;
    const CellsetPosition* position = &position_;
    return std::make_shared<ListObject>(u"Members", static_cast<int>(position->members.size()), [cellset, position](int i) {
      return Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<MemberObject>(cellset, position->members[i])));
    });
  }
  CellsetPtr cellset_;
  const CellsetPosition& position_;
};

class AxisObject : public core::DispatchObject<AxisObject> {
 public:
  AxisObject(CellsetPtr cellset, const CellsetAxis& axis) : cellset_(std::move(cellset)), axis_(axis) {}
  static const core::MemberTable<AxisObject>& Members() {
    static const auto table =
        core::MemberTable<AxisObject>()
            .Property(u"Name", [](AxisObject& self, Args) { return Variant(self.axis_.name); })
            .Property(u"DimensionCount", [](AxisObject& self, Args) { return Variant(self.axis_.DimensionCount()); })
            .Property(u"Positions", [](AxisObject& self, Args args) { return ListOrItem(self.PositionList(), args); })
            .Default(u"Positions");
    return table;
  }
  CString TypeName() const override { return u"Axis"; }

 private:
  std::shared_ptr<ListObject> PositionList() const {
    CellsetPtr cellset = cellset_;
    const CellsetAxis* axis = &axis_;
    return std::make_shared<ListObject>(u"Positions", static_cast<int>(axis->positions.size()), [cellset, axis](int i) {
      return Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<PositionObject>(cellset, axis->positions[i])));
    });
  }
  CellsetPtr cellset_;
  const CellsetAxis& axis_;
};

class CellObject : public core::DispatchObject<CellObject> {
 public:
  CellObject(CellsetPtr cellset, const CellsetCell& cell) : cellset_(std::move(cellset)), cell_(cell) {}
  static const core::MemberTable<CellObject>& Members() {
    static const auto table =
        core::MemberTable<CellObject>()
            .Property(u"Value", [](CellObject& self, Args) { return self.cell_.value; })
            .Property(u"FormattedValue", [](CellObject& self, Args) { return Variant(self.cell_.formatted_value); })
            .Property(u"Ordinal", [](CellObject& self, Args) { return Variant(self.cell_.ordinal); })
            .Property(u"Properties", [](CellObject& self, Args args) { return PropertiesOf(self.PropertyValues(), args); })
            .Default(u"Value");
    return table;
  }
  CString TypeName() const override { return u"Cell"; }

 private:
  PropertyList PropertyValues() const {
    return {{u"VALUE", cell_.value},
            {u"FORMATTED_VALUE", Variant(cell_.formatted_value)},
            {u"FORMAT_STRING", Variant(cellset_->FormatString(cell_))},
            {u"CELL_ORDINAL", Variant(cell_.ordinal)}};
  }
  CellsetPtr cellset_;
  const CellsetCell& cell_;
};

CString ConnectionText(const Variant& connection) {
  if (connection.IsString()) return connection.GetString();
  if (connection.IsObject() && connection.GetObject()) {
    // An open ADODB.Connection: use the text it was opened with.
    const auto& object = connection.GetObject();
    const core::DispId id = object->GetIdOfName(u"ConnectionString");
    if (id != core::kDispIdUnknown) return script::ToStr(object->Invoke(id, core::InvokeKind::PropertyGet, {}));
  }
  throw DispatchError(core::dispatch_errors::kInvalidCall, u"The cellset has no active connection.");
}

}  // namespace

const core::MemberTable<CellsetObject>& CellsetObject::Members() {
  static const auto table =
      core::MemberTable<CellsetObject>()
          .Method(u"Open",
                  [](CellsetObject& self, Args args) {
                    core::RequireArgs(args, 0, 2);
                    self.Open(args.size() > 0 ? args[0] : Variant::Missing(), args.size() > 1 ? args[1] : Variant::Missing());
                    return Variant();
                  })
          .Method(u"Close", [](CellsetObject& self, Args) { self.Close(); return Variant(); })
          .Property(u"State", [](CellsetObject& self, Args) { return Variant(self.IsOpen() ? kStateOpen : kStateClosed); })
          .Property(
              u"Source", [](CellsetObject& self, Args) { return Variant(self.source_); },
              [](CellsetObject& self, Args, const Variant& value) { self.source_ = script::ToStr(value); })
          .Property(
              u"ActiveConnection", [](CellsetObject& self, Args) { return self.connection_; },
              [](CellsetObject& self, Args, const Variant& value) { self.connection_ = value; })
          .Property(u"Axes",
                    [](CellsetObject& self, Args args) {
                      self.RequireOpen();
                      CellsetPtr cellset = self.cellset_;
                      return ListOrItem(std::make_shared<ListObject>(u"Axes", static_cast<int>(cellset->Axes().size()),
                                                                     [cellset](int i) {
                                                                       return Variant(std::static_pointer_cast<core::Dispatch>(
                                                                           std::make_shared<AxisObject>(cellset, cellset->Axes()[i])));
                                                                     }),
                                        args);
                    })
          .Property(u"Item", [](CellsetObject& self, Args args) { return self.Item(args); })
          .Default(u"Item");
  return table;
}

void CellsetObject::Open(const Variant& source, const Variant& connection) {
  cellset_.reset();  // a failed Open leaves the cellset closed
  if (!source.IsMissing()) source_ = script::ToStr(source);
  if (!connection.IsMissing()) connection_ = connection;
  try {
    std::shared_ptr<const Cube> cube = OpenCubeOfConnection(ConnectionText(connection_));
    cellset_ = std::make_shared<const Cellset>(ExecuteQuery(*cube, source_.Str()));
  } catch (const DispatchError&) {
    throw;
  } catch (const std::exception& error) {
    throw DispatchError(kProviderFailure, CString(error.what()), u"Pelmaris OLAP");
  }
}

void CellsetObject::Close() { cellset_.reset(); }

void CellsetObject::RequireOpen() const {
  if (!cellset_) {
    throw DispatchError(kProviderFailure, u"Operation is not allowed when the object is closed.", u"Pelmaris OLAP");
  }
}

// Item(ordinal), Item(pos0, pos1, ...) or Item(array of positions).
Variant CellsetObject::Item(std::span<Variant> args) const {
  RequireOpen();
  std::vector<int> positions;
  if (args.size() == 1 && args[0].IsArray()) {
    for (const Variant& index : args[0].GetArray()->Items()) positions.push_back(script::ToLong(index));
  } else {
    for (const Variant& index : args) positions.push_back(script::ToLong(index));
  }
  const CellsetCell* cell = positions.size() == 1 && cellset_->Axes().size() != 1 ? cellset_->Item(positions[0])
                                                                                   : cellset_->Item(positions);
  if (!cell) OutOfRange();
  return Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<CellObject>(cellset_, *cell)));
}

void RegisterScriptObjects() {
  script::RegisterProgId(u"ADOMD.Cellset", [] { return std::make_shared<CellsetObject>(); });
  InstallRowsetExecutor();
}

}  // namespace pelmaris::olap::mdx

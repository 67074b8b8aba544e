// PivotCaches, PivotTables, PivotTable and its cube fields, over the definitions a cube
// workbook keeps.
#include "platform/core/text_codec.h"
#include "platform/olap/cube_model.h"
#include "platform/olap/mdx/open_cubes.h"
#include "platform/script/spreadsheet/excel_state.h"
#include "platform/script/value_ops.h"
#include "platform/script/wscript_object.h"

namespace pelmaris::spreadsheet {
namespace {

using PivotPtr = std::shared_ptr<PivotState>;

// Being noreturn matters to the callers, which go on to use a position or leave a branch as if the
// item had been found.
[[noreturn]] void ThrowOutOfRange() {
  throw core::DispatchError(core::dispatch_errors::kSubscriptOutOfRange, u"Subscript out of range");
}

// There is no separate cache record: this is another view of the same PivotState that
// PivotTableObject shows. A connection set here is the one CubeFields opens for that table.
class PivotCacheObject : public ExcelObject<PivotCacheObject> {
 public:
  PivotCacheObject(std::shared_ptr<WorkbookState> book, PivotPtr pivot) : book_(std::move(book)), pivot_(std::move(pivot)) {}
  CString TypeName() const override { return u"PivotCache"; }
  static const core::MemberTable<PivotCacheObject>& Members() {
    static const auto table =
        core::MemberTable<PivotCacheObject>()
            .Property(u"Connection", [](PivotCacheObject& self, Args) { return core::Variant(CString(self.pivot_->definition.connection)); },
                      [](PivotCacheObject& self, Args, const core::Variant& value) {
                        self.pivot_->definition.connection = script::ToStr(script::DefaultValue(value)).Str();
                        // The workbook is told after the new connection is stored, so whatever it
                        // does in response sees the new text. MaintainConnection sits in the
                        // pivot's state outside the definition and sends no such notice.
                        self.book_->DefinitionsChanged();
                      })
            .Property(u"MaintainConnection", [](PivotCacheObject& self, Args) { return core::Variant(self.pivot_->maintain_connection); },
                      [](PivotCacheObject& self, Args, const core::Variant& value) {
                        self.pivot_->maintain_connection = script::ToBool(script::DefaultValue(value));
                      });
    return table;
  }

 private:
  std::shared_ptr<WorkbookState> book_;
  PivotPtr pivot_;
};

// The pivot tables (or their caches) of a workbook or of one of its sheets.
template <class ItemObject>
class PivotCollection : public ExcelObject<PivotCollection<ItemObject>> {
 public:
  // ItemObject must be constructible from the workbook and a pivot. The type name is kept as a
  // bare pointer, so it has to outlive the collection; the two callers below pass string literals.
  PivotCollection(std::shared_ptr<WorkbookState> book, std::vector<PivotPtr> pivots, const char16_t* type)
      : book_(std::move(book)), pivots_(std::move(pivots)), type_(type) {}
  CString TypeName() const override { return type_; }
  std::unique_ptr<core::Enumerator> NewEnum() override {
    std::vector<core::Variant> items;
    // Items are wrapped here, on demand, around the shared states. Two loops over the collection
    // yield different objects for the same pivots.
    for (const auto& pivot : pivots_) items.push_back(Object(std::make_shared<ItemObject>(book_, pivot)));
    return script::EnumerateValues(std::move(items));
  }
  static const core::MemberTable<PivotCollection>& Members() {
    static const auto table = core::MemberTable<PivotCollection>()
                                  .Property(u"Count", [](PivotCollection& self, Args) { return core::Variant(static_cast<int>(self.pivots_.size())); })
                                  .Method(u"Item", [](PivotCollection& self, Args args) { return self.Item(args); })
                                  .Default(u"Item");
    return table;
  }

 private:
  core::Variant Item(Args args) {
    core::RequireArgs(args, 1, 1);
    const core::Variant key = script::DefaultValue(args[0]);
    // A string is looked up as a name and never as a number, so "2" finds a pivot named 2, not the
    // second one. Case is ignored and the first match wins.
    if (key.IsString()) {
      for (const auto& pivot : pivots_) {
        if (CString(pivot->definition.name).CompareNoCase(key.GetString().Str().c_str()) == 0) return Object(std::make_shared<ItemObject>(book_, pivot));
      }
      ThrowOutOfRange();
    }
    // Keys that are not strings are converted to a number. The position is a zero-based index into
    // pivots_, or empty when the number does not fit.
    const auto position = ItemPosition(script::ToLong(key), pivots_.size());
    if (!position) ThrowOutOfRange();
    return Object(std::make_shared<ItemObject>(book_, pivots_[*position]));
  }
  std::shared_ptr<WorkbookState> book_;
  std::vector<PivotPtr> pivots_;
  const char16_t* type_;
};

class CubeFieldObject : public ExcelObject<CubeFieldObject> {
 public:
  CubeFieldObject(PivotPtr pivot, std::size_t index) : pivot_(std::move(pivot)), index_(index) {}
  CString TypeName() const override { return u"CubeField"; }
  static const core::MemberTable<CubeFieldObject>& Members() {
    static const auto table = core::MemberTable<CubeFieldObject>().Property(
        u"ShowInFieldList", [](CubeFieldObject& self, Args) { return core::Variant(static_cast<bool>(self.Shown())); },
        [](CubeFieldObject& self, Args, const core::Variant& value) { self.Shown() = script::ToBool(script::DefaultValue(value)); });
    return table;
  }

 private:
  // Returns the bit's proxy, so the same call serves reading and assigning. The vector grows on
  // first use, and fields added this way count as shown: index 3 on an empty vector makes four
  // entries, all true. A later resize invalidates the proxy, so use it at once and do not keep it.
  std::vector<bool>::reference Shown() {
    auto& shown = pivot_->field_shown;
    if (shown.size() <= index_) shown.resize(index_ + 1, true);
    return shown[index_];
  }
  PivotPtr pivot_;
  std::size_t index_;
};

// One field per dimension of the cube, then the measures.
class CubeFieldsCollection : public ExcelObject<CubeFieldsCollection> {
 public:
  // Opens the cube just to count its dimensions and does not keep it. The count is therefore fixed
  // for the life of this object, even if the connection changes afterwards.
  explicit CubeFieldsCollection(PivotPtr pivot) : pivot_(std::move(pivot)) {
    try {
      auto cube = olap::mdx::OpenCubeOfConnection(CString(pivot_->definition.connection));
      // The extra one is the field for the measures: a cube with three dimensions has four fields,
      // and index 3 is the measures.
      count_ = cube->DimensionCount() + 1;
    } catch (const std::exception& error) {
      // Errors from opening the cube are turned into script errors here, with their message
      // converted from UTF-8.
      Fail(core::Utf8ToUtf16(error.what()));
    }
  }
  CString TypeName() const override { return u"CubeFields"; }
  std::unique_ptr<core::Enumerator> NewEnum() override {
    std::vector<core::Variant> items;
    for (int idx = 0; idx < count_; ++idx) items.push_back(Object(std::make_shared<CubeFieldObject>(pivot_, idx)));
    return script::EnumerateValues(std::move(items));
  }
  static const core::MemberTable<CubeFieldsCollection>& Members() {
    static const auto table = core::MemberTable<CubeFieldsCollection>()
                                  .Property(u"Count", [](CubeFieldsCollection& self, Args) { return core::Variant(self.count_); })
                                  .Method(u"Item", [](CubeFieldsCollection& self, Args args) {
                                    core::RequireArgs(args, 1, 1);
                                    // The range comes from count_, not from field_shown, which may
                                    // still be shorter; CubeFieldObject extends it when needed.
                                    const auto position = ItemPosition(IntArg(args, 1), static_cast<std::size_t>(self.count_));
                                    if (!position) ThrowOutOfRange();
                                    return Object(std::make_shared<CubeFieldObject>(self.pivot_, static_cast<int>(*position)));
                                  })
                                  .Default(u"Item");
    return table;
  }

 private:
  PivotPtr pivot_;
  int count_ = 0;
};

// Offers a pivot's refresh, cache and cube fields to scripts. The workbook is needed because it
// carries out the refresh; the cube fields need just the pivot.
class PivotTableObject : public ExcelObject<PivotTableObject> {
 public:
  PivotTableObject(std::shared_ptr<WorkbookState> book, PivotPtr pivot) : book_(std::move(book)), pivot_(std::move(pivot)) {}
  CString TypeName() const override { return u"PivotTable"; }
  static const core::MemberTable<PivotTableObject>& Members() {
    static const auto table =
        core::MemberTable<PivotTableObject>()
            .Method(u"Update", [](PivotTableObject& self, Args) { self.book_->RefreshPivot(*self.pivot_); return core::Variant(); })
            .Method(u"RefreshTable", [](PivotTableObject& self, Args) {
              // Does the same work as Update, but returns True to the script. When RefreshPivot
              // throws, the script gets the error and no False.
              self.book_->RefreshPivot(*self.pivot_);
              return core::Variant(true);
            })
            .Property(u"PivotCache", [](PivotTableObject& self, Args) { return Object(std::make_shared<PivotCacheObject>(self.book_, self.pivot_)); })
            .Method(u"CubeFields", [](PivotTableObject& self, Args args) {
              // A new collection is built on each call, which opens the cube again from the
              // current connection. Shown flags survive this because they live in the shared
              // PivotState.
              return CollectionOrItem(std::make_shared<CubeFieldsCollection>(self.pivot_), args);
            });
    return table;
  }

 private:
  std::shared_ptr<WorkbookState> book_;
  PivotPtr pivot_;
};

}  // namespace

DispatchPtr MakePivotTables(std::shared_ptr<WorkbookState> book, std::u16string sheet) {
  std::vector<PivotPtr> pivots;
  for (const auto& pivot : book->pivots) {
    // Sheet names are compared without regard to case. The pointers are copied, so the collection
    // shares the states but not the list: pivots the workbook adds later do not appear in it.
    if (CString(pivot->definition.sheet).CompareNoCase(sheet.c_str()) == 0) pivots.push_back(pivot);
  }
  // The book is moved only here, after the loop has finished reading its pivots. A sheet without
  // pivots gives an empty collection, not an error.
  return std::make_shared<PivotCollection<PivotTableObject>>(std::move(book), std::move(pivots), u"PivotTables");
}

DispatchPtr MakePivotCaches(std::shared_ptr<WorkbookState> book) {
  // Copied in a statement of its own, because the book is moved away in the next one. Each pivot
  // of the workbook counts as one cache, whatever sheet it is on.
  std::vector<PivotPtr> pivots = book->pivots;
  return std::make_shared<PivotCollection<PivotCacheObject>>(std::move(book), std::move(pivots), u"PivotCaches");
}

}  // namespace pelmaris::spreadsheet

// Worksheet, Range and Font of the spreadsheet stand-in.
#include "platform/core/text_codec.h"
#include "platform/script/spreadsheet/excel_state.h"
#include "platform/script/value_ops.h"

namespace pelmaris::spreadsheet {
namespace {

// Gives scripts the sheets, cell ranges and fonts of a workbook. A worksheet hands out ranges, and
// a range hands out its font; a range shares the sheet's model and adds a rectangle, so reads and
// writes act on the live cells and not on a copy. Reads look at the top left cell of the
// rectangle, while writes go through ForEachCell. A sheet of an opened package has no model:
// whatever needs its cells fails there, while reading its name, activating it and listing its
// pivot tables work.
constexpr char16_t kGeneral[] = u"General";
constexpr char16_t kDateFormat[] = u"m/d/yyyy";

// What a cell keeps of an assigned value: numbers, texts as they are (never a formula),
// dates as serial numbers with a date format.
Cell ToCell(const core::Variant& assigned, Cell cell) {
  const core::Variant value = script::DefaultValue(assigned);
  switch (value.Type()) {
    case core::VarType::Empty:
    case core::VarType::Null:
      // The format stays, so clearing a bold or formatted cell keeps it in the sheet.
      cell.value = core::Variant();
      break;
    case core::VarType::String:
      cell.value = value;
      break;
    case core::VarType::Bool:
      // Truth values become the texts TRUE and FALSE, so reading the cell back gives a string.
      cell.value = core::Variant(CString(value.GetBool() ? u"TRUE" : u"FALSE"));
      break;
    case core::VarType::Date:
      cell.value = core::Variant(value.GetDate());
      // A format the cell already has wins over the date format. General is kept as an empty
      // format, so a General cell does receive m/d/yyyy.
      if (cell.format.number_format.empty()) cell.format.number_format = kDateFormat;
      break;
    case core::VarType::Error:
      // Every error code ends up as this one text.
      cell.value = core::Variant(u"#N/A");
      break;
    default:
      // What is still not a number here is refused instead of being stored as text.
      if (!value.IsNumeric()) throw core::DispatchError(core::dispatch_errors::kTypeMismatch, u"Type mismatch");
      cell.value = core::Variant(script::ToDouble(value));
      break;
  }
  return cell;
}

class RangeObject;

// Keeps its Range alive, so a script may hold the font after dropping the range.
class FontObject : public ExcelObject<FontObject> {
 public:
  explicit FontObject(std::shared_ptr<RangeObject> range) : range_(std::move(range)) {}
  CString TypeName() const override { return u"Font"; }
  static const core::MemberTable<FontObject>& Members();

 private:
  std::shared_ptr<RangeObject> range_;
};

class RangeObject : public ExcelObject<RangeObject> {
 public:
  RangeObject(std::shared_ptr<SheetModel> sheet, CellRange range) : sheet_(std::move(sheet)), range_(range) {}
  CString TypeName() const override { return u"Range"; }
  static const core::MemberTable<RangeObject>& Members();

  const SheetModel& Sheet() const { return *sheet_; }
  const CellRange& Range() const { return range_; }
  // The sheet stores just the cells that hold something, so null means blank and plain. The
  // pointer is good until that cell is erased.
  const Cell* TopLeft() const {
    auto found = sheet_->cells.find({range_.first_row, range_.first_col});
    return found == sheet_->cells.end() ? nullptr : &found->second;
  }
  // Applies a change to every cell of the range; cells left blank and plain are dropped.
  template <class Change>
  void ForEachCell(Change&& change) {
    // Runs before the first cell is touched, so a refused range is left wholly unchanged.
    CheckSize();
    for (int row = range_.first_row; row <= range_.last_row; ++row) {
      for (int col = range_.first_col; col <= range_.last_col; ++col) {
        // Creates the cell when it is missing, so that a format can be put on a blank one.
        Cell& cell = sheet_->cells[{row, col}];
        change(cell);
        // Another format property must join this test, or cells that carry nothing else would be
        // dropped. The reference above is dead after the erase.
        if (cell.value.IsEmpty() && cell.format.number_format.empty() && !cell.format.bold) sheet_->cells.erase({row, col});
      }
    }
  }

 private:
  // Assigning to a range of many cells at once is fine; a whole-sheet range is not.
  void CheckSize() const {
    // Widened before multiplying: 1,048,576 rows by 16,384 columns make 17,179,869,184 cells, more
    // than a 32-bit int holds. Exactly 1,000,000 cells still pass.
    if (static_cast<long long>(range_.Rows()) * range_.Columns() > 1000000) {
      FailObject(u"The range " + core::Utf8ToUtf16(RangeName(range_)) + u" is too large to change at once.");
    }
  }
  std::shared_ptr<SheetModel> sheet_;
  CellRange range_;
};

const core::MemberTable<RangeObject>& RangeObject::Members() {
  static const auto table =
      core::MemberTable<RangeObject>()
          .Property(
              u"Value",
              [](RangeObject& self, Args) {
                const Cell* cell = self.TopLeft();
                return cell ? cell->value : core::Variant();
              },
              [](RangeObject& self, Args, const core::Variant& value) {
                // ToCell receives the present cell, which is how its format survives a new value.
                self.ForEachCell([&](Cell& cell) { cell = ToCell(value, cell); });
              })
          .Property(
              u"NumberFormat",
              [](RangeObject& self, Args) {
                const Cell* cell = self.TopLeft();
                const bool general = !cell || cell->format.number_format.empty();
                return core::Variant(CString(general ? std::u16string(kGeneral) : cell->format.number_format));
              },
              [](RangeObject& self, Args, const core::Variant& value) {
                std::u16string format = script::ToStr(script::DefaultValue(value)).Str();
                // General in any case is stored as no format, which lets ForEachCell drop blank
                // cells and lets a later date bring its own format.
                if (CString(format).CompareNoCase(kGeneral) == 0) format.clear();
                self.ForEachCell([&](Cell& cell) { cell.format.number_format = format; });
              })
          .Property(u"Font", [](RangeObject& self, Args) {
            return Object(std::make_shared<FontObject>(std::static_pointer_cast<RangeObject>(self.shared_from_this())));
          })
          .Default(u"Value");
  return table;
}

const core::MemberTable<FontObject>& FontObject::Members() {
  static const auto table = core::MemberTable<FontObject>().Property(
      u"Bold",
      [](FontObject& self, Args) {
        const Cell* cell = self.range_->TopLeft();
        return core::Variant(cell && cell->format.bold);
      },
      [](FontObject& self, Args, const core::Variant& value) {
        const bool bold = script::ToBool(script::DefaultValue(value));
        // Setting False on blank, plain cells leaves nothing behind in the sheet.
        self.range_->ForEachCell([&](Cell& cell) { cell.format.bold = bold; });
      });
  return table;
}

class WorksheetObject : public ExcelObject<WorksheetObject> {
 public:
  WorksheetObject(std::shared_ptr<WorkbookState> book, int index) : book_(std::move(book)), index_(index) {
    // The model is fixed here, so the object stays with its sheet; at() throws for an index
    // outside the list.
    if (!book_->IsPackage()) model_ = book_->sheets.at(index);
  }
  CString TypeName() const override { return u"Worksheet"; }
  static const core::MemberTable<WorksheetObject>& Members();

 private:
  std::u16string Name() const { return model_ ? model_->name : book_->SheetName(index_); }
  // The gate for members that need cells: it throws for a sheet of an opened package, so callers
  // may use the result unchecked.
  const std::shared_ptr<SheetModel>& Model() const {
    if (!model_) FailObject(u"The cells of a workbook opened from a file cannot be changed here, only its pivot tables.");
    return model_;
  }
  void Rename(const std::u16string& wanted) {
    // Called for its exception alone, before anything changes.
    Model();
    std::u16string name = SanitizeSheetName(wanted);
    // With another sheet named Sales, the name becomes "Sales (2)", then "Sales (3)". Each try
    // starts again from the wanted name, so suffixes do not pile up.
    for (int number = 2; OtherSheetNamed(name); ++number) {
      const std::u16string suffix = u" (" + core::Utf8ToUtf16(std::to_string(number)) + u")";
      // Keeps the whole within 31 characters: " (2)" takes 4 and leaves 27 for the name.
      name = SanitizeSheetName(wanted).substr(0, 31 - suffix.size()) + suffix;
    }
    // Pivot tables know their sheet by name. They must follow before the model is renamed, since
    // the old name is what finds them.
    for (auto& pivot : book_->pivots) {
      if (CString(pivot->definition.sheet).CompareNoCase(model_->name.c_str()) == 0) pivot->definition.sheet = name;
    }
    model_->name = name;
  }
  bool OtherSheetNamed(const std::u16string& name) const {
    const int found = book_->FindSheet(name);
    // The sheet itself does not count, so a change of case alone gets no number.
    return found >= 0 && book_->sheets[found] != model_;
  }
  core::Variant Cells(Args args) {
    // A range over the whole sheet costs nothing to make; CheckSize refuses to change it at once.
    if (args.empty()) return Object(MakeRange(Model(), CellRange{1, 1, kMaxRows, kMaxColumns}));
    core::RequireArgs(args, 2, 2);
    const int row = IntArg(args, 1);
    const int col = IntArg(args, 2);
    if (row < 1 || row > kMaxRows || col < 1 || col > kMaxColumns) FailObject(u"Application-defined or object-defined error");
    return Object(MakeRange(Model(), CellRange{row, col, row, col}));
  }
  core::Variant RangeOf(Args args) {
    core::RequireArgs(args, 1, 2);
    auto corner = [&](std::size_t index) -> CellRange {
      CellRange range;
      // A Range object gives its rectangle directly; other arguments are read as A1 text.
      if (RangeSheet(args[index - 1], range)) return range;
      auto parsed = ParseA1Range(core::Utf16ToUtf8(TextArg(args, index)));
      if (!parsed) FailObject(u"Method 'Range' of object '_Worksheet' failed");
      return *parsed;
    };
    CellRange range = corner(1);
    if (args.size() == 2) {
      const CellRange other = corner(2);
      // The smallest rectangle around both: "B5" and "A1" give rows 1 to 5 and columns 1 to 2,
      // whichever comes first.
      range = CellRange{std::min(range.first_row, other.first_row), std::min(range.first_col, other.first_col),
                        std::max(range.last_row, other.last_row), std::max(range.last_col, other.last_col)};
    }
    return Object(MakeRange(Model(), range));
  }
  std::shared_ptr<WorkbookState> book_;
  // Used after construction just for sheets without a model.
  int index_;
  std::shared_ptr<SheetModel> model_;  // null for a sheet of an opened package
};

const core::MemberTable<WorksheetObject>& WorksheetObject::Members() {
  static const auto table =
      core::MemberTable<WorksheetObject>()
          .Property(u"Name", [](WorksheetObject& self, Args) { return core::Variant(CString(self.Name())); },
                    [](WorksheetObject& self, Args, const core::Variant& value) {
                      self.Rename(script::ToStr(script::DefaultValue(value)).Str());
                    })
          .Property(u"Cells", [](WorksheetObject& self, Args args) { return self.Cells(args); },
                    [](WorksheetObject& self, Args args, const core::Variant& value) {
                      // Cells(1,2) = 7 arrives here with the indices in args and the 7 in value;
                      // the put is passed on to the default member of the range, Value.
                      core::Variant range = self.Cells(args);
                      std::vector<core::Variant> put{value};
                      range.GetObject()->Invoke(core::kDispIdValue, core::InvokeKind::PropertyPut, put);
                    })
          .Method(u"Range", [](WorksheetObject& self, Args args) { return self.RangeOf(args); })
          .Method(u"Activate", [](WorksheetObject& self, Args) {
            // The position is looked up afresh by name instead of relying on the index given at
            // creation.
            self.book_->active_sheet = self.model_ ? self.book_->FindSheet(self.model_->name) : self.index_;
            return core::Variant();
          })
          .Method(u"ChartObjects", [](WorksheetObject& self, Args args) {
            return CollectionOrItem(MakeChartObjects(self.book_, self.Model()), args);
          })
          .Method(u"PivotTables", [](WorksheetObject& self, Args args) {
            // Goes by name and not by model, so it also serves opened packages.
            return CollectionOrItem(MakePivotTables(self.book_, self.Name()), args);
          });
  return table;
}

}  // namespace

DispatchPtr MakeWorksheet(std::shared_ptr<WorkbookState> book, int index) {
  return std::make_shared<WorksheetObject>(std::move(book), index);
}

DispatchPtr MakeRange(std::shared_ptr<SheetModel> sheet, CellRange range) {
  return std::make_shared<RangeObject>(std::move(sheet), range);
}

const SheetModel* RangeSheet(const core::Variant& value, CellRange& range) {
  if (!value.IsObject() || !value.GetObject()) return nullptr;
  auto* object = dynamic_cast<RangeObject*>(value.GetObject().get());
  if (!object) return nullptr;
  // Written on success alone; callers that get null find their range as it was.
  range = object->Range();
  return &object->Sheet();
}

}  // namespace pelmaris::spreadsheet

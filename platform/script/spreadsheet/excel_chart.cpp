// ChartObjects, Chart, its series, axes and title, for the charts scripts put on a sheet.
#include "platform/core/text_codec.h"
#include "platform/script/spreadsheet/excel_state.h"
#include "platform/script/value_ops.h"
#include "platform/script/wscript_object.h"

namespace pelmaris::spreadsheet {
namespace {

// Chart type numbers scripts use (ChartType) and chart wizard galleries.
constexpr int kColumnClustered = 51;
constexpr int kBarClustered = 57;
constexpr int kPie = 5;
// The two gallery numbers are understood by ChartWizard alone. KindOfType has no case for them, so
// setting ChartType to 2 or 3 fails.
constexpr int kGalleryBar = 2;
constexpr int kGalleryColumn = 3;
constexpr int kCategoryAxis = 1;
constexpr int kPlotByRows = 1;
// Data label kinds of ApplyDataLabels.
constexpr int kLabelsNone = -4142;
constexpr int kLabelsValue = 2;
constexpr int kLabelsPercent = 3;
constexpr int kLabelsCategory = 4;
constexpr int kLabelsCategoryAndPercent = 5;

// Shared by the chart, its series and the series collection, and copied into each object handed to
// a script. The shared pointers keep the workbook, sheet and chart alive for as long as the script
// holds one of those objects. The book resolves sheet names and the sheet is the default for
// references that name none.
struct ChartContext {
  std::shared_ptr<WorkbookState> book;
  std::shared_ptr<SheetModel> sheet;
  std::shared_ptr<ChartModel> chart;
};

// A reference given as a Range object or as a text such as "=Sheet1!R1C2:R5C2"; its sheet
// must be one of the workbook's.
SheetRange ReferenceArg(const ChartContext& context, const core::Variant& value, const char16_t* property) {
  CellRange range;
  // RangeSheet answers with a sheet when the value is a Range and fills in the cells. A null
  // answer means the value has to be read as text.
  if (const SheetModel* sheet = RangeSheet(value, range)) return SheetRange{sheet->name, range};
  auto parsed = ParseReference(script::ToStr(script::DefaultValue(value)).Str());
  // Zero here is just a placeholder for "no sheet to look up", which lets an unqualified reference
  // pass the test below. A negative index means the text names a sheet the workbook does not have.
  const int sheet = parsed && !parsed->sheet.empty() ? context.book->FindSheet(parsed->sheet) : 0;
  if (!parsed || sheet < 0) FailObject(u"Unable to set the " + std::u16string(property) + u" property of the Series class");
  // A reference without a sheet belongs to the chart's own sheet. A named one takes the name the
  // workbook holds at that index, not the script's spelling.
  parsed->sheet = parsed->sheet.empty() ? context.sheet->name : context.book->SheetName(sheet);
  return *parsed;
}

// Gives back the text a script reads from Values, XValues or a referenced Name, in R1C1 form. Rows
// 1 to 5 of column 2 on Sheet1 give "=Sheet1!R1C2:R5C2", and a single cell gives "=Sheet1!R1C2"
// without the colon part. An unset reference gives an empty text.
std::u16string ReferenceText(const std::optional<SheetRange>& ref) {
  if (!ref) return {};
  std::u16string text = u"=" + ref->sheet + u"!";
  const CellRange& r = ref->range;
  auto r1c1 = [](int row, int col) { return u"R" + core::Utf8ToUtf16(std::to_string(row)) + u"C" + core::Utf8ToUtf16(std::to_string(col)); };
  text += r1c1(r.first_row, r.first_col);
  if (r.Rows() > 1 || r.Columns() > 1) text += u":" + r1c1(r.last_row, r.last_col);
  return text;
}

// Relies on FailObject not returning, since nothing follows it. Callers assign the result
// directly, so an unknown number leaves the chart's previous kind in place.
ChartKind KindOfType(int type) {
  switch (type) {
    case kColumnClustered: return ChartKind::kColumnClustered;
    case kBarClustered: return ChartKind::kBarClustered;
    case kPie: return ChartKind::kPie;
    default: break;
  }
  FailObject(u"The chart type " + core::Utf8ToUtf16(std::to_string(type)) + u" is not available here.");
}

// The inverse of KindOfType for what ChartType reads back. There is no default case: a kind added
// to the enum without a case here would be reported as 51.
int TypeOfKind(ChartKind kind) {
  switch (kind) {
    case ChartKind::kBarClustered: return kBarClustered;
    case ChartKind::kPie: return kPie;
    case ChartKind::kColumnClustered: break;
  }
  return kColumnClustered;
}

// A view of one series, found again by its index on each access. It holds no reference to the
// SeriesModel, because NewSeries can make the vector reallocate and ChartWizard replaces the whole
// list.
class SeriesObject : public ExcelObject<SeriesObject> {
 public:
  SeriesObject(ChartContext context, std::size_t index) : context_(std::move(context)), index_(index) {}
  CString TypeName() const override { return u"Series"; }
  static const core::MemberTable<SeriesObject>& Members() {
    static const auto table =
        core::MemberTable<SeriesObject>()
            .Property(u"Name", [](SeriesObject& self, Args) { return core::Variant(CString(self.NameText())); },
                      [](SeriesObject& self, Args, const core::Variant& value) { self.SetName(value); })
            .Property(u"Values", [](SeriesObject& self, Args) { return core::Variant(CString(ReferenceText(self.Series().values))); },
                      [](SeriesObject& self, Args, const core::Variant& value) {
                        // ReferenceArg throws before the assignment happens, so a bad reference
                        // leaves the old values in place.
                        self.Series().values = ReferenceArg(self.context_, value, u"Values");
                      })
            .Property(u"XValues", [](SeriesObject& self, Args) { return core::Variant(CString(ReferenceText(self.Series().categories))); },
                      [](SeriesObject& self, Args, const core::Variant& value) {
                        self.Series().categories = ReferenceArg(self.context_, value, u"XValues");
                      });
    return table;
  }

 private:
  // The bounds check of at() matters when ChartWizard has since built a shorter list: an object
  // left with too high an index throws instead of reading past the end. With a list that is long
  // enough, the object now shows whichever series sits at that index.
  SeriesModel& Series() { return context_.chart->series.at(index_); }
  std::u16string NameText() {
    // A reference wins over the literal name, so SetName has to clear name_ref before it stores a
    // text.
    return Series().name_ref ? ReferenceText(Series().name_ref) : Series().name;
  }
  // "=""Unit Sales""" names the series with that text; "=Sheet1!R1C2" with that cell's text.
  void SetName(const core::Variant& value) {
    std::u16string text = script::ToStr(script::DefaultValue(value)).Str();
    SeriesModel& series = Series();
    series.name_ref.reset();
    // The length of three keeps the opening and closing quote apart: a lone =" has two characters
    // and must not count as a quoted text, while ="" is a valid empty name.
    if (text.size() >= 3 && text[0] == u'=' && text[1] == u'"' && text.back() == u'"') {
      std::u16string literal;
      // Starts after =" and stops before the closing quote. A doubled quote inside stands for one:
      // ="A""B" pushes A, pushes one quote and skips its twin, then pushes B, giving A"B.
      for (std::size_t idx = 2; idx + 1 < text.size(); ++idx) {
        literal.push_back(text[idx]);
        if (text[idx] == u'"' && text[idx + 1] == u'"') ++idx;
      }
      series.name = literal;
      return;
    }
    if (!text.empty() && text[0] == u'=') {
      // The original value is passed on, not the text, so ReferenceArg does its own conversion and
      // sheet lookup.
      series.name_ref = ReferenceArg(context_, value, u"Name");
      return;
    }
    series.name = text;
  }
  ChartContext context_;
  std::size_t index_;
};

class SeriesCollection : public ExcelObject<SeriesCollection> {
 public:
  explicit SeriesCollection(ChartContext context) : context_(std::move(context)) {}
  CString TypeName() const override { return u"SeriesCollection"; }
  std::unique_ptr<core::Enumerator> NewEnum() override {
    std::vector<core::Variant> items;
    // The objects are made before the loop in the script starts, so series added while it runs are
    // not visited.
    for (std::size_t idx = 0; idx < context_.chart->series.size(); ++idx) items.push_back(Object(std::make_shared<SeriesObject>(context_, idx)));
    return script::EnumerateValues(std::move(items));
  }
  static const core::MemberTable<SeriesCollection>& Members() {
    static const auto table =
        core::MemberTable<SeriesCollection>()
            .Method(u"NewSeries", [](SeriesCollection& self, Args) {
              // The series is added first, so that size() - 1 is its index. It starts without
              // values, categories or name, and the script fills these in through the returned
              // object.
              self.context_.chart->series.emplace_back();
              return Object(std::make_shared<SeriesObject>(self.context_, self.context_.chart->series.size() - 1));
            })
            .Property(u"Count", [](SeriesCollection& self, Args) { return core::Variant(static_cast<int>(self.context_.chart->series.size())); })
            .Method(u"Item", [](SeriesCollection& self, Args args) {
              core::RequireArgs(args, 1, 1);
              const int number = IntArg(args, 1);
              // The position is the zero-based index that SeriesObject expects, and is empty when
              // the number fits no series.
              const auto position = ItemPosition(number, self.context_.chart->series.size());
              if (!position) {
                FailObject(u"Invalid Parameter: there is no series " + core::Utf8ToUtf16(std::to_string(number)) + u".");
              }
              return Object(std::make_shared<SeriesObject>(self.context_, *position));
            })
            .Default(u"Item");
    return table;
  }

 private:
  ChartContext context_;
};

// Keeps the axis number it was asked for without checking it. For any axis but the category axis,
// ReversePlotOrder reads as False and setting it fails, so the chart's single reverse_categories
// flag is never changed through the wrong axis.
class AxisObject : public ExcelObject<AxisObject> {
 public:
  AxisObject(std::shared_ptr<ChartModel> chart, int type) : chart_(std::move(chart)), type_(type) {}
  CString TypeName() const override { return u"Axis"; }
  static const core::MemberTable<AxisObject>& Members() {
    static const auto table = core::MemberTable<AxisObject>().Property(
        u"ReversePlotOrder",
        [](AxisObject& self, Args) { return core::Variant(self.type_ == kCategoryAxis && self.chart_->reverse_categories); },
        [](AxisObject& self, Args, const core::Variant& value) {
          if (self.type_ != kCategoryAxis) FailObject(u"Only the category axis can be reversed here.");
          self.chart_->reverse_categories = script::ToBool(script::DefaultValue(value));
        });
    return table;
  }

 private:
  std::shared_ptr<ChartModel> chart_;
  int type_;
};

class ChartTitleObject : public ExcelObject<ChartTitleObject> {
 public:
  explicit ChartTitleObject(std::shared_ptr<ChartModel> chart) : chart_(std::move(chart)) {}
  CString TypeName() const override { return u"ChartTitle"; }
  static const core::MemberTable<ChartTitleObject>& Members() {
    static const auto table = core::MemberTable<ChartTitleObject>().Property(
        u"Text", [](ChartTitleObject& self, Args) { return core::Variant(CString(self.chart_->title)); },
        [](ChartTitleObject& self, Args, const core::Variant& value) {
          // Setting a text also switches the title on, even an empty one. ChartWizard differs
          // here: an empty title given to it switches the title off.
          self.chart_->title = script::ToStr(script::DefaultValue(value)).Str();
          self.chart_->has_title = true;
        });
    return table;
  }

 private:
  std::shared_ptr<ChartModel> chart_;
};

class ChartObject : public ExcelObject<ChartObject> {
 public:
  explicit ChartObject(ChartContext context) : context_(std::move(context)) {}
  CString TypeName() const override { return u"Chart"; }
  static const core::MemberTable<ChartObject>& Members();

 private:
  ChartModel& Chart() { return *context_.chart; }
  void ApplyDataLabels(Args args);
  void ChartWizard(Args args);
  ChartContext context_;
};

// One series per column of the source (per row when `by_rows`) after the category labels,
// named by the cells of the series labels.
std::vector<SeriesModel> WizardSeries(const SheetRange& source, bool by_rows, int category_labels, int series_labels) {
  const CellRange& r = source.range;
  // A line is a column of the source (a row when by rows); a position runs along it.
  auto part = [&](int line, int first_position, int last_position) {
    return by_rows ? SheetRange{source.sheet, CellRange{line, first_position, line, last_position}}
                   : SheetRange{source.sheet, CellRange{first_position, line, last_position, line}};
  };
  const int first_line = by_rows ? r.first_row : r.first_col;
  const int last_line = by_rows ? r.last_row : r.last_col;
  const int first_position = by_rows ? r.first_col : r.first_row;
  const int last_position = by_rows ? r.last_col : r.last_row;
  // Skips the series labels at the start of each line. Values and categories both begin here, so
  // they stay aligned point by point.
  const int first_data = first_position + series_labels;
  std::vector<SeriesModel> list;
  // When the category labels take up all the lines, the loop does not run and the list is empty.
  for (int line = first_line + category_labels; line <= last_line; ++line) {
    SeriesModel series;
    series.values = part(line, first_data, last_position);
    // With several category label lines, the last one, next to the data, supplies the categories.
    if (category_labels > 0) series.categories = part(first_line + category_labels - 1, first_data, last_position);
    // Likewise, the name comes from the label cell directly before the data. Without series labels
    // the series stays unnamed.
    if (series_labels > 0) series.name_ref = part(line, first_data - 1, first_data - 1);
    list.push_back(std::move(series));
  }
  return list;
}

// Type sets what the labels show; the flags given after it override that.
void ChartObject::ApplyDataLabels(Args args) {
  // Starts from fresh labels, so each call replaces what an earlier one set instead of adding to
  // it. The result is stored for the whole chart, not per series.
  DataLabels labels;
  const int type = HasArg(args, 1) ? IntArg(args, 1) : kLabelsValue;
  labels.show_value = type == kLabelsValue;
  labels.show_percent = type == kLabelsPercent || type == kLabelsCategoryAndPercent;
  labels.show_category = type == kLabelsCategory || type == kLabelsCategoryAndPercent;
  if (type == kLabelsNone) labels = DataLabels{};
  // An omitted argument leaves the type's choice alone, while an explicit False switches it off.
  // Type 5 shows category and percent; with argument 8 given as False, only the category remains.
  auto flag = [&](std::size_t index, bool& target) {
    if (HasArg(args, index)) target = BoolArg(args, index);
  };
  flag(2, labels.show_legend_key);
  flag(4, labels.leader_lines);
  flag(5, labels.show_series_name);
  flag(6, labels.show_category);
  flag(7, labels.show_value);
  flag(8, labels.show_percent);
  Chart().labels = labels;
}

// Source, Gallery, Format, PlotBy, CategoryLabels, SeriesLabels, HasLegend, Title.
void ChartObject::ChartWizard(Args args) {
  ChartModel& chart = Chart();
  if (HasArg(args, 2)) {
    const int gallery = IntArg(args, 2);
    // The two gallery numbers are tested first because KindOfType would refuse them. Other numbers
    // are read as chart types, so 5 gives a pie and 51 also works. An unknown number fails before
    // the series are touched.
    chart.kind = gallery == kGalleryBar      ? ChartKind::kBarClustered
                 : gallery == kGalleryColumn ? ChartKind::kColumnClustered
                                             : KindOfType(gallery);
  }
  if (HasArg(args, 1)) {
    // HasArg and IntArg count arguments from one, the array from zero: args[0] is argument 1.
    const SheetRange source = ReferenceArg(context_, args[0], u"Source");
    // Without PlotBy, or with any value other than 1, each series is a column.
    const bool by_rows = HasArg(args, 4) && IntArg(args, 4) == kPlotByRows;
    // Omitted counts mean one line of categories and no series names. Negative counts are raised
    // to zero, so the series never start before the source range.
    const int category_labels = HasArg(args, 5) ? std::max(0, IntArg(args, 5)) : 1;
    const int series_labels = HasArg(args, 6) ? std::max(0, IntArg(args, 6)) : 0;
    // Replaces the series the chart had. PlotBy and the label counts take effect just in a call
    // that also gives the source, while gallery, legend and title can be changed on their own.
    chart.series = WizardSeries(source, by_rows, category_labels, series_labels);
  }
  if (HasArg(args, 7)) chart.has_legend = BoolArg(args, 7);
  if (HasArg(args, 8)) {
    chart.title = TextArg(args, 8);
    chart.has_title = !chart.title.empty();
  }
}

const core::MemberTable<ChartObject>& ChartObject::Members() {
  // Builds the getter and setter for one bool field of ChartModel. Both capture the member pointer
  // by value, so they stay valid after this function returns.
  auto flag = [](bool ChartModel::*member) {
    return std::make_pair([member](ChartObject& self, Args) { return core::Variant(self.Chart().*member); },
                          [member](ChartObject& self, Args, const core::Variant& value) {
                            self.Chart().*member = script::ToBool(script::DefaultValue(value));
                          });
  };
  static const auto has_title = flag(&ChartModel::has_title);
  static const auto has_legend = flag(&ChartModel::has_legend);
  static const auto table =
      core::MemberTable<ChartObject>()
          .Property(u"ChartType", [](ChartObject& self, Args) { return core::Variant(TypeOfKind(self.Chart().kind)); },
                    [](ChartObject& self, Args, const core::Variant& value) {
                      // KindOfType runs before the store, so a refused number keeps the old kind.
                      self.Chart().kind = KindOfType(script::ToLong(script::DefaultValue(value)));
                    })
          .Property(u"HasTitle", has_title.first, has_title.second)
          .Property(u"ChartTitle", [](ChartObject& self, Args) { return Object(std::make_shared<ChartTitleObject>(self.context_.chart)); })
          .Property(u"HasLegend", has_legend.first, has_legend.second)
          .Method(u"SeriesCollection", [](ChartObject& self, Args args) {
            return CollectionOrItem(std::make_shared<SeriesCollection>(self.context_), args);
          })
          .Method(u"Axes", [](ChartObject& self, Args args) {
            core::RequireArgs(args, 1, 2);
            // The axis object gets the chart alone, as it has no references to resolve.
            return Object(std::make_shared<AxisObject>(self.context_.chart, IntArg(args, 1)));
          })
          .Method(u"ApplyDataLabels", [](ChartObject& self, Args args) { self.ApplyDataLabels(args); return core::Variant(); })
          .Method(u"ChartWizard", [](ChartObject& self, Args args) { self.ChartWizard(args); return core::Variant(); })
          // The stand-in's charts are plain charts, never pivot charts.
          .Property(u"PivotLayout", [](ChartObject&, Args) { return core::Variant::Nothing(); });
  return table;
}

class ChartObjectObject : public ExcelObject<ChartObjectObject> {
 public:
  explicit ChartObjectObject(ChartContext context) : context_(std::move(context)) {}
  CString TypeName() const override { return u"ChartObject"; }
  static const core::MemberTable<ChartObjectObject>& Members() {
    // Each read of Chart makes a new object, but all of them share the same ChartModel, so a
    // change made through one is seen through the others.
    static const auto table = core::MemberTable<ChartObjectObject>().Property(
        u"Chart", [](ChartObjectObject& self, Args) { return Object(std::make_shared<ChartObject>(self.context_)); });
    return table;
  }

 private:
  ChartContext context_;
};

class ChartObjectsCollection : public ExcelObject<ChartObjectsCollection> {
 public:
  ChartObjectsCollection(std::shared_ptr<WorkbookState> book, std::shared_ptr<SheetModel> sheet)
      : book_(std::move(book)), sheet_(std::move(sheet)) {}
  CString TypeName() const override { return u"ChartObjects"; }
  static const core::MemberTable<ChartObjectsCollection>& Members() {
    static const auto table = core::MemberTable<ChartObjectsCollection>().Method(
        u"Add", [](ChartObjectsCollection& self, Args args) {
          core::RequireArgs(args, 4, 4);
          auto chart = std::make_shared<ChartModel>();
          chart->left = NumberArg(args, 1);
          chart->top = NumberArg(args, 2);
          chart->width = NumberArg(args, 3);
          chart->height = NumberArg(args, 4);
          // Written so that NaN fails too.
          const bool on_sheet = chart->left >= 0 && chart->left <= kSheetWidthPoints && chart->top >= 0 &&
                                chart->top <= kSheetHeightPoints && chart->width > 0 && chart->width <= kSheetWidthPoints &&
                                chart->height > 0 && chart->height <= kSheetHeightPoints;
          if (!on_sheet) {
            throw core::DispatchError(core::dispatch_errors::kInvalidCall, u"Invalid procedure call or argument");
          }
          // The chart joins the sheet only after its checks, so a failed Add leaves the sheet as
          // it was. The sheet and the returned object share the same model, so what the script
          // sets later shows up in the sheet's chart.
          self.sheet_->charts.push_back(chart);
          return Object(std::make_shared<ChartObjectObject>(ChartContext{self.book_, self.sheet_, chart}));
        });
    return table;
  }

 private:
  std::shared_ptr<WorkbookState> book_;
  std::shared_ptr<SheetModel> sheet_;
};

}  // namespace

// The collection keeps no list of its own. Add appends to the sheet's charts, so separate
// ChartObjects collections of one sheet work on the same list.
DispatchPtr MakeChartObjects(std::shared_ptr<WorkbookState> book, std::shared_ptr<SheetModel> sheet) {
  return std::make_shared<ChartObjectsCollection>(std::move(book), std::move(sheet));
}

}  // namespace pelmaris::spreadsheet

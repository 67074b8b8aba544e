#pragma once
// The state behind the script objects of the spreadsheet stand-in, shared by the object
// classes of excel_*.cpp. Objects hold the state they act on, never their parents, so no
// ownership cycle keeps an application alive after the script has let it go.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/dispatch.h"
#include "platform/script/spreadsheet/workbook_model.h"
#include "platform/script/spreadsheet/xlsx_package.h"
#include "platform/script/spreadsheet/xlsx_writer.h"

namespace pelmaris::spreadsheet {

struct PivotState {
  PivotDefinition definition;
  bool maintain_connection = true;
  std::vector<bool> field_shown;  // per cube field, grown on demand
};

// A workbook is either built in memory (new, or made from a cube file) or an .xlsx package
// opened from disk, whose parts are kept and changed in place.
struct WorkbookState {
  std::u16string name;  // "Book1", or the file name
  std::string path;     // empty until saved or when new
  std::vector<std::shared_ptr<SheetModel>> sheets;
  std::unique_ptr<XlsxPackage> package;
  std::vector<std::shared_ptr<PivotState>> pivots;
  int active_sheet = 0;

  bool IsPackage() const { return package != nullptr; }
  int SheetCount() const;
  std::u16string SheetName(int index) const;
  int FindSheet(std::u16string_view name) const;  // any case; -1 when absent
  WorkbookContent Content() const;
  // Runs the pivot table's query and puts the result in place of its cells.
  void RefreshPivot(PivotState& pivot);
  // Stores changed definitions in an opened package.
  void DefinitionsChanged();
  void SaveAs(const std::string& target);
};

struct ApplicationState {
  bool visible = false;
  bool display_alerts = true;
  bool interactive = true;
  bool screen_updating = true;
  bool quit = false;
  int next_book = 1;
  std::vector<std::shared_ptr<WorkbookState>> workbooks;
  std::shared_ptr<WorkbookState> active;

  ApplicationState() = default;
  ApplicationState(const ApplicationState&) = delete;
  ApplicationState& operator=(const ApplicationState&) = delete;
  // The script has let the application go: a visible one shows its open workbooks.
  ~ApplicationState();
};

using DispatchPtr = std::shared_ptr<core::Dispatch>;
using Args = std::span<core::Variant>;

// Members a class does not have raise "Object doesn't support this property or method:
// '<name>'", as scripts written for the real program expect.
template <class T>
class ExcelObject : public core::DispatchObject<T> {
 public:
  core::DispId GetIdOfName(const CString& name) override;
  core::Variant Invoke(core::DispId id, core::InvokeKind kind, Args args) override;
};
core::DispId UnknownMemberId(const CString& name);
[[noreturn]] void ThrowUnknownMember(core::DispId id);
bool IsUnknownMemberId(core::DispId id);

template <class T>
core::DispId ExcelObject<T>::GetIdOfName(const CString& name) {
  const core::DispId id = core::DispatchObject<T>::GetIdOfName(name);
  return id == core::kDispIdUnknown ? UnknownMemberId(name) : id;
}

template <class T>
core::Variant ExcelObject<T>::Invoke(core::DispId id, core::InvokeKind kind, Args args) {
  if (IsUnknownMemberId(id)) ThrowUnknownMember(id);
  return core::DispatchObject<T>::Invoke(id, kind, args);
}

// Argument helpers: 1-based index of an optional argument, with the language's conversions.
bool HasArg(Args args, std::size_t index);
double NumberArg(Args args, std::size_t index);
int IntArg(Args args, std::size_t index);
bool BoolArg(Args args, std::size_t index);
std::u16string TextArg(Args args, std::size_t index);
core::Variant Object(DispatchPtr object);
// The 0-based position of item number (1-based) among count items; nothing when it names none.
std::optional<std::size_t> ItemPosition(int number, std::size_t count);

// "Application-defined or object-defined error" and its kin (Err.Number 1004).
[[noreturn]] void FailObject(const std::u16string& message);

DispatchPtr MakeWorksheet(std::shared_ptr<WorkbookState> book, int index);
DispatchPtr MakeRange(std::shared_ptr<SheetModel> sheet, CellRange range);
// The sheet model behind a Range object, or nullptr when the object is no Range.
const SheetModel* RangeSheet(const core::Variant& value, CellRange& range);
DispatchPtr MakeChartObjects(std::shared_ptr<WorkbookState> book, std::shared_ptr<SheetModel> sheet);
DispatchPtr MakePivotTables(std::shared_ptr<WorkbookState> book, std::u16string sheet);
DispatchPtr MakePivotCaches(std::shared_ptr<WorkbookState> book);
// `MakeXxx(...)(index)`: the collection when no index is given, else its item.
core::Variant CollectionOrItem(const DispatchPtr& collection, Args args);

}  // namespace pelmaris::spreadsheet

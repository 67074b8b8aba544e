// Application, Workbooks, Workbook and the sheets collection of the spreadsheet stand-in, the
// workbook state they share, and the registration with the script host.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <random>

#include "platform/core/file_system_path.h"
#include "platform/core/folders.h"
#include "platform/core/process.h"
#include "platform/core/registry.h"
#include "platform/core/text_codec.h"
#include "platform/olap/mdx/open_cubes.h"
#include "platform/script/object_registry.h"
#include "platform/script/spreadsheet/cube_pivot.h"
#include "platform/script/spreadsheet/excel_state.h"
#include "platform/script/spreadsheet/spreadsheet_registration.h"
#include "platform/script/spreadsheet/xlsx_writer.h"
#include "platform/script/value_ops.h"
#include "platform/script/wscript_object.h"

namespace pelmaris::spreadsheet {
namespace {

// Ids from here upward stand for names that the objects do not know; the offset from this base is
// the name's position in UnknownNames.
constexpr core::DispId kFirstUnknownId = 0x40000000;
constexpr std::int32_t kObjectError = 1004;
// Names both the sheet of a cube workbook and the sheet in its pivot definition. The two must
// agree, because RefreshPivot finds its target by name.
constexpr char16_t kCubeSheetName[] = u"Sheet1";

// Guards UnknownNames, which the whole process shares; hold it for reading as well as for adding,
// since an insertion can move the strings.
std::mutex& UnknownNamesMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<CString>& UnknownNames() {
  static std::vector<CString> names;
  return names;
}

std::string PathArg(const std::u16string& text) {
  return core::FileSystemPath(core::Utf16ToUtf8(text)).string();
}

std::u16string FileName(const std::string& path) {
  return core::Utf8ToUtf16(std::filesystem::path(path).filename().string());
}

// Only the text is lowercased, so tail has to be given in lower case: "SALES.CUB" matches ".cub",
// but no text would match ".CUB".
bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), text.end() - tail.size(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::string RandomLetters(int count) {
  std::random_device device;
  std::string letters;
  for (int idx = 0; idx < count; ++idx) letters.push_back(static_cast<char>('A' + device() % 26));
  return letters;
}

// `<data>/Pelmaris/Temp/workbook_<8 capital letters>.xlsx`, not yet existing.
// The browser finds a script's workbooks by this pattern: change the two together.
std::string NewDisplayPath() {
  const std::string folder = (core::GetProductFolder() + u"/Temp").ToUtf8();
  core::CreateDirectoryRecursive(CString(core::Utf8ToUtf16(folder)));
  std::string path;
  // Draws new letters until the name is free, so that an existing workbook is not overwritten.
  do {
    path = folder + "/workbook_" + RandomLetters(8) + ".xlsx";
  } while (std::filesystem::exists(path));
  return path;
}

// Writes a workbook that has changes nobody saved to a file of its own and opens it with the
// desktop's program; an unchanged opened file is opened as it is.
void ShowWorkbook(WorkbookState& book, bool open_with_desktop) {
  // Starts from the workbook's own file, which is kept only for an opened package without changes.
  // A workbook built in memory goes to a new file even after SaveAs, as its state is not compared
  // with the saved file.
  std::string file = book.path;
  if (!book.IsPackage() || book.package->Modified()) {
    file = NewDisplayPath();
    if (book.IsPackage()) {
      book.package->SaveAs(file);
    } else {
      WriteXlsx(book.Content(), file);
    }
    ::chmod(file.c_str(), 0600);
  }
  // The file has been written by now even if it is not to be opened, so without a desktop it can
  // still be found in the folder.
  if (open_with_desktop) core::OpenWithDesktop(CString(core::Utf8ToUtf16(file)));
}

std::shared_ptr<WorkbookState> NewWorkbook(ApplicationState& app) {
  auto book = std::make_shared<WorkbookState>();
  // The counter belongs to the application and only goes up here, so closing a workbook does not
  // free its number for the next one.
  book->name = u"Book" + core::Utf8ToUtf16(std::to_string(app.next_book++));
  return book;
}

std::shared_ptr<WorkbookState> OpenCubeWorkbook(ApplicationState& app, const std::string& path) {
  auto book = NewWorkbook(app);
  // The connection outlives this call, so it gets an absolute path; a relative one would depend on
  // the directory that is current when the pivot is refreshed.
  const std::string absolute = std::filesystem::absolute(path).lexically_normal().string();
  auto pivot = std::make_shared<PivotState>();
  pivot->definition.name = u"PivotTable1";
  pivot->definition.connection = CubeConnection(core::Utf8ToUtf16(absolute));
  pivot->definition.sheet = kCubeSheetName;
  try {
    // Opening the cube here both checks that the file is usable and supplies the default query. A
    // failure is reported with the path as the script gave it, not the absolute one.
    pivot->definition.mdx = DefaultPivotMdx(*olap::mdx::OpenCubeOfConnection(CString(pivot->definition.connection)));
  } catch (const std::exception& error) {
    Fail(u"'" + core::Utf8ToUtf16(path) + u"' cannot be opened as a cube: " + core::Utf8ToUtf16(error.what()));
  }
  // The sheet has to exist before RefreshPivot runs, which otherwise fails because it cannot find
  // the definition's sheet. If the refresh throws, the half-built workbook is dropped, since the
  // caller has not yet added it to the application.
  book->sheets.push_back(std::make_shared<SheetModel>(SheetModel{kCubeSheetName, {}, {}}));
  book->pivots.push_back(pivot);
  book->RefreshPivot(*pivot);
  return book;
}

std::shared_ptr<WorkbookState> OpenWorkbook(ApplicationState& app, const std::string& path) {
  // A cube file is not a workbook: it gets a new in-memory one with a pivot table on it. Other
  // files are opened as packages, and their contents stay in the package.
  if (EndsWithNoCase(path, ".cub")) return OpenCubeWorkbook(app, path);
  auto book = std::make_shared<WorkbookState>();
  book->package = XlsxPackage::Open(path);
  book->path = path;
  book->name = FileName(path);
  // Each definition gets its own PivotState in the package's order. DefinitionsChanged later
  // writes the list back from these, so one left out here would be lost at the next change.
  for (const auto& definition : book->package->Definitions()) {
    auto pivot = std::make_shared<PivotState>();
    pivot->definition = definition;
    book->pivots.push_back(std::move(pivot));
  }
  return book;
}

// The sheets of one workbook as scripts see them. It shares ownership of the state, so a script
// may go on using the collection after the workbook was closed.
class SheetsCollection : public ExcelObject<SheetsCollection> {
 public:
  explicit SheetsCollection(std::shared_ptr<WorkbookState> book) : book_(std::move(book)) {}
  CString TypeName() const override { return u"Sheets"; }
  std::unique_ptr<core::Enumerator> NewEnum() override {
    std::vector<core::Variant> items;
    // The list is collected up front, so sheets added during a For Each loop are not visited by
    // it.
    for (int idx = 0; idx < book_->SheetCount(); ++idx) items.push_back(Object(MakeWorksheet(book_, idx)));
    return script::EnumerateValues(std::move(items));
  }
  static const core::MemberTable<SheetsCollection>& Members() {
    static const auto table = core::MemberTable<SheetsCollection>()
                                  .Property(u"Count", [](SheetsCollection& self, Args) { return core::Variant(self.book_->SheetCount()); })
                                  .Method(u"Item", [](SheetsCollection& self, Args args) { return self.Item(args); })
                                  .Method(u"Add", [](SheetsCollection& self, Args) { return self.Add(); })
                                  .Default(u"Item");
    return table;
  }

 private:
  core::Variant Item(Args args) {
    core::RequireArgs(args, 1, 1);
    const core::Variant key = script::DefaultValue(args[0]);
    // Scripts count from 1. FindSheet returns -1 for an unknown name, and adding 1 turns that into
    // 0, which ItemPosition rejects just like a number out of range.
    const std::optional<std::size_t> position =
        key.IsString() ? ItemPosition(book_->FindSheet(key.GetString().Str()) + 1, book_->SheetCount())
                       : ItemPosition(script::ToLong(key), book_->SheetCount());
    if (!position) throw core::DispatchError(core::dispatch_errors::kSubscriptOutOfRange, u"Subscript out of range");
    return Object(MakeWorksheet(book_, static_cast<int>(*position)));
  }
  // A new sheet goes before the active one and becomes active, named like the defaults.
  core::Variant Add() {
    if (book_->IsPackage()) FailObject(u"Sheets cannot be added to a workbook opened from a file here.");
    std::u16string name;
    // Numbering starts after the current count and skips names in use: with Sheet1 and Sheet3
    // present it tries Sheet3, finds it taken and settles on Sheet4. The empty name forces the
    // first pass.
    for (int number = book_->SheetCount() + 1; name.empty() || book_->FindSheet(name) >= 0; ++number) {
      name = u"Sheet" + core::Utf8ToUtf16(std::to_string(number));
    }
    // The upper bound is the count, not the last index, because inserting at the end is allowed;
    // for a workbook without sheets this gives 0.
    const int at = std::clamp(book_->active_sheet, 0, book_->SheetCount());
    book_->sheets.insert(book_->sheets.begin() + at, std::make_shared<SheetModel>(SheetModel{name, {}, {}}));
    book_->active_sheet = at;
    return Object(MakeWorksheet(book_, at));
  }
  std::shared_ptr<WorkbookState> book_;
};

// Chart sheets: the stand-in makes none, and pivot tables live on worksheets only.
class ChartSheets : public ExcelObject<ChartSheets> {
 public:
  CString TypeName() const override { return u"Sheets"; }
  std::unique_ptr<core::Enumerator> NewEnum() override { return script::EnumerateValues({}); }
  static const core::MemberTable<ChartSheets>& Members() {
    static const auto table = core::MemberTable<ChartSheets>()
                                  .Property(u"Count", [](ChartSheets&, Args) { return core::Variant(0); })
                                  .Method(u"Item", [](ChartSheets&, Args) -> core::Variant {
                                    // An empty collection has no valid index, so scripts get the
                                    // same error as for a wrong sheet number.
                                    throw core::DispatchError(core::dispatch_errors::kSubscriptOutOfRange, u"Subscript out of range");
                                  })
                                  .Default(u"Item");
    return table;
  }
};

// A thin handle on a WorkbookState. Several handles may refer to the same workbook, so whatever
// has to be seen by the others belongs in the state, not here. Holding the application as well
// keeps that alive, and so delays its destructor, while a script still has a workbook.
class WorkbookObject : public ExcelObject<WorkbookObject> {
 public:
  WorkbookObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<WorkbookState> book)
      : app_(std::move(app)), book_(std::move(book)) {}
  CString TypeName() const override { return u"Workbook"; }
  static const core::MemberTable<WorkbookObject>& Members();

 private:
  core::Variant Sheets(Args args) { return CollectionOrItem(std::make_shared<SheetsCollection>(book_), args); }
  core::Variant ActiveSheet() {
    // Has to come before the clamp, whose upper bound would otherwise be -1 and lie below the
    // lower one, which std::clamp does not allow.
    if (book_->SheetCount() == 0) return core::Variant::Nothing();
    return Object(MakeWorksheet(book_, std::clamp(book_->active_sheet, 0, book_->SheetCount() - 1)));
  }
  void Save() {
    // New and cube workbooks have no path until SaveAs succeeds, so Save refuses them instead of
    // choosing a file name.
    if (book_->path.empty()) FailObject(u"The workbook '" + book_->name + u"' has no file yet: save it with SaveAs.");
    book_->SaveAs(book_->path);
  }
  void Close(Args args) {
    // Saving comes first: if it fails, the exception leaves the workbook open and its changes
    // intact. A missing or false argument discards the changes without asking.
    if (HasArg(args, 1) && BoolArg(args, 1)) Save();
    auto& books = app_->workbooks;
    // Compares pointers, not names, so another workbook with the same name stays. Closing a second
    // time finds nothing to remove.
    books.erase(std::remove(books.begin(), books.end(), book_), books.end());
    // When the active workbook goes, the most recently added one that is left takes over; closing
    // any other leaves the active one alone.
    if (app_->active == book_) app_->active = books.empty() ? nullptr : books.back();
  }
  std::shared_ptr<ApplicationState> app_;
  std::shared_ptr<WorkbookState> book_;
};

const core::MemberTable<WorkbookObject>& WorkbookObject::Members() {
  static const auto table =
      core::MemberTable<WorkbookObject>()
          .Method(u"Worksheets", [](WorkbookObject& self, Args args) { return self.Sheets(args); })
          .Method(u"Sheets", [](WorkbookObject& self, Args args) { return self.Sheets(args); })
          .Method(u"Charts", [](WorkbookObject&, Args args) { return CollectionOrItem(std::make_shared<ChartSheets>(), args); })
          .Property(u"ActiveSheet", [](WorkbookObject& self, Args) { return self.ActiveSheet(); })
          .Method(u"PivotCaches", [](WorkbookObject& self, Args args) { return CollectionOrItem(MakePivotCaches(self.book_), args); })
          .Method(u"Save", [](WorkbookObject& self, Args) { self.Save(); return core::Variant(); })
          .Method(u"SaveAs", [](WorkbookObject& self, Args args) {
            // The further arguments are accepted so that scripts passing them still run, but only
            // the path is read.
            core::RequireArgs(args, 1, 12);
            self.book_->SaveAs(PathArg(TextArg(args, 1)));
            return core::Variant();
          })
          .Method(u"Close", [](WorkbookObject& self, Args args) { self.Close(args); return core::Variant(); })
          .Property(u"FullName", [](WorkbookObject& self, Args) {
            return core::Variant(CString(self.book_->path.empty() ? self.book_->name : core::Utf8ToUtf16(self.book_->path)));
          });
  return table;
}

class WorkbooksCollection : public ExcelObject<WorkbooksCollection> {
 public:
  explicit WorkbooksCollection(std::shared_ptr<ApplicationState> app) : app_(std::move(app)) {}
  CString TypeName() const override { return u"Workbooks"; }
  std::unique_ptr<core::Enumerator> NewEnum() override {
    std::vector<core::Variant> items;
    // Makes new handles on the same states, so changes made through one of them show up in handles
    // the script already holds.
    for (const auto& book : app_->workbooks) items.push_back(Object(std::make_shared<WorkbookObject>(app_, book)));
    return script::EnumerateValues(std::move(items));
  }
  static const core::MemberTable<WorkbooksCollection>& Members() {
    static const auto table =
        core::MemberTable<WorkbooksCollection>()
            .Method(u"Add", [](WorkbooksCollection& self, Args) {
              // Arguments such as a template are ignored; the new workbook has a single empty
              // sheet.
              auto book = NewWorkbook(*self.app_);
              book->sheets.push_back(std::make_shared<SheetModel>(SheetModel{u"Sheet1", {}, {}}));
              return self.Adopt(book);
            })
            .Method(u"Open", [](WorkbooksCollection& self, Args args) {
              core::RequireArgs(args, 1, 15);
              return self.Adopt(OpenWorkbook(*self.app_, PathArg(TextArg(args, 1))));
            })
            .Property(u"Count", [](WorkbooksCollection& self, Args) { return core::Variant(static_cast<int>(self.app_->workbooks.size())); })
            .Method(u"Item", [](WorkbooksCollection& self, Args args) { return self.Item(args); })
            .Default(u"Item");
    return table;
  }

 private:
  // The one place where a workbook joins the application. It runs only after the workbook was
  // completely created or opened, so a failed Open changes neither the list nor the active
  // workbook.
  core::Variant Adopt(std::shared_ptr<WorkbookState> book) {
    app_->workbooks.push_back(book);
    app_->active = book;
    return Object(std::make_shared<WorkbookObject>(app_, std::move(book)));
  }
  core::Variant Item(Args args) {
    core::RequireArgs(args, 1, 1);
    const core::Variant key = script::DefaultValue(args[0]);
    auto& books = app_->workbooks;
    auto found = books.end();
    // Names compare without regard to case, and the first match wins if two workbooks share a file
    // name. Here end() means not found, for names and numbers alike.
    if (key.IsString()) {
      found = std::find_if(books.begin(), books.end(), [&](const auto& book) {
        return CString(book->name).CompareNoCase(key.GetString().Str().c_str()) == 0;
      });
    } else {
      if (const auto position = ItemPosition(script::ToLong(key), books.size())) found = books.begin() + *position;
    }
    if (found == books.end()) throw core::DispatchError(core::dispatch_errors::kSubscriptOutOfRange, u"Subscript out of range");
    return Object(std::make_shared<WorkbookObject>(app_, *found));
  }
  std::shared_ptr<ApplicationState> app_;
};

// The object scripts create. Each one has its own ApplicationState with its own workbooks and
// flags. That state is shared with the collections and workbooks handed out, and its destructor,
// which may show the workbooks, runs once the last of them is gone.
class ApplicationObject : public ExcelObject<ApplicationObject> {
 public:
  ApplicationObject() : app_(std::make_shared<ApplicationState>()) {}
  CString TypeName() const override { return u"Application"; }
  static const core::MemberTable<ApplicationObject>& Members();

 private:
  core::Variant ActiveWorkbook() {
    if (!app_->active) return core::Variant::Nothing();
    return Object(std::make_shared<WorkbookObject>(app_, app_->active));
  }
  core::Variant ActiveSheet() {
    if (!app_->active || app_->active->SheetCount() == 0) return core::Variant::Nothing();
    const auto& book = app_->active;
    return Object(MakeWorksheet(book, std::clamp(book->active_sheet, 0, book->SheetCount() - 1)));
  }
  // Cells of the active sheet.
  core::Dispatch& ActiveSheetObject() {
    core::Variant sheet = ActiveSheet();
    if (sheet.IsNothing()) FailObject(u"There is no active sheet: add a workbook first.");
    // The returned reference needs an owner beyond this call, because the local variant ends here
    // and may hold the only pointer to the sheet object. The next call replaces it, so use the
    // reference at once.
    active_sheet_ = sheet.GetObject();
    return *active_sheet_;
  }
  core::Variant Cells(Args args, core::InvokeKind kind) {
    core::Dispatch& sheet = ActiveSheetObject();
    // Forwards the call to the sheet's own Cells member, so that indexing and assignment are
    // handled in one place.
    return sheet.Invoke(sheet.GetIdOfName(u"Cells"), kind, args);
  }
  std::shared_ptr<ApplicationState> app_;
  DispatchPtr active_sheet_;
};

const core::MemberTable<ApplicationObject>& ApplicationObject::Members() {
  using App = ApplicationObject;
  // Makes a getter and setter pair for one boolean of the state. The member pointer is captured by
  // value because the lambdas outlive this call.
  auto flag = [](bool ApplicationState::*member) {
    return std::make_pair([member](App& self, Args) { return core::Variant(self.app_.get()->*member); },
                          [member](App& self, Args, const core::Variant& value) { self.app_.get()->*member = script::ToBool(value); });
  };
  static const auto visible = flag(&ApplicationState::visible);
  static const auto alerts = flag(&ApplicationState::display_alerts);
  static const auto interactive = flag(&ApplicationState::interactive);
  static const auto updating = flag(&ApplicationState::screen_updating);
  static const auto table =
      core::MemberTable<App>()
          .Property(u"Visible", visible.first, visible.second)
          .Property(u"DisplayAlerts", alerts.first, alerts.second)
          .Property(u"Interactive", interactive.first, interactive.second)
          .Property(u"ScreenUpdating", updating.first, updating.second)
          // A window handle only identifies the application; the stand-in has no window.
          .Property(u"Hwnd", [](App&, Args) { return core::Variant(static_cast<int>(0x10000 | ::getpid())); })
          .Property(u"Version", [](App&, Args) { return core::Variant(u"16.0"); })
          .Property(u"Workbooks", [](App& self, Args args) { return CollectionOrItem(std::make_shared<WorkbooksCollection>(self.app_), args); })
          .Property(u"ActiveWorkbook", [](App& self, Args) { return self.ActiveWorkbook(); })
          .Property(u"ActiveSheet", [](App& self, Args) { return self.ActiveSheet(); })
          .Property(u"Cells", [](App& self, Args args) { return self.Cells(args, core::InvokeKind::PropertyGet); },
                    [](App& self, Args args, const core::Variant& value) {
                      // In a property assignment the new value travels as the last argument:
                      // Cells(2, 3) = 5 is passed on as 2, 3, 5.
                      std::vector<core::Variant> all(args.begin(), args.end());
                      all.push_back(value);
                      self.Cells(all, core::InvokeKind::PropertyPut);
                    })
          .Method(u"Quit", [](App& self, Args) {
            // The flag stops the destructor from showing workbooks, even ones added after Quit.
            // Unsaved changes are dropped, though handles the script still holds keep their own
            // workbook state alive.
            self.app_->quit = true;
            self.app_->workbooks.clear();
            self.app_->active = nullptr;
            return core::Variant();
          });
  return table;
}

}  // namespace

// Gives an unknown name an id of its own, so that the error raised for it later can say which
// member was meant. Names are added at the end and not removed, which keeps earlier ids valid: the
// third distinct name gets 0x40000002. Spellings that differ only in case share an id.
core::DispId UnknownMemberId(const CString& name) {
  std::lock_guard lock(UnknownNamesMutex());
  auto& names = UnknownNames();
  auto found = std::find_if(names.begin(), names.end(), [&](const CString& known) { return known.CompareNoCase(name.Str().c_str()) == 0; });
  if (found == names.end()) found = names.insert(names.end(), name);
  return kFirstUnknownId + static_cast<core::DispId>(found - names.begin());
}

bool IsUnknownMemberId(core::DispId id) { return id >= kFirstUnknownId; }

// Pass only ids for which IsUnknownMemberId holds. The name is copied within the inner block, so
// the lock is released before the exception is built and thrown.
void ThrowUnknownMember(core::DispId id) {
  CString name;
  {
    std::lock_guard lock(UnknownNamesMutex());
    name = UnknownNames().at(static_cast<std::size_t>(id - kFirstUnknownId));
  }
  throw core::DispatchError(core::dispatch_errors::kNotSupported,
                            u"Object doesn't support this property or method: '" + name + u"'");
}

// Indexes count from 1 here and in the readers below. An argument skipped between commas counts as
// absent. The readers do not check for presence, so call this or RequireArgs before them.
bool HasArg(Args args, std::size_t index) { return args.size() >= index && !args[index - 1].IsMissing(); }
double NumberArg(Args args, std::size_t index) { return script::ToDouble(script::DefaultValue(args[index - 1])); }
int IntArg(Args args, std::size_t index) { return script::ToLong(script::DefaultValue(args[index - 1])); }
bool BoolArg(Args args, std::size_t index) { return script::ToBool(script::DefaultValue(args[index - 1])); }
std::u16string TextArg(Args args, std::size_t index) { return script::ToStr(script::DefaultValue(args[index - 1])).Str(); }
core::Variant Object(DispatchPtr object) { return core::Variant(std::move(object)); }

std::optional<std::size_t> ItemPosition(int number, std::size_t count) {
  // The test for less than 1 must come first: 0 would pass the second test and then wrap around in
  // the subtraction. With a count of 3, the number 3 gives 2, while 0 and 4 give nullopt.
  if (number < 1 || static_cast<std::size_t>(number) > count) return std::nullopt;
  return static_cast<std::size_t>(number) - 1;
}

void FailObject(const std::u16string& message) { throw core::DispatchError(kObjectError, CString(message)); }

// Lets a script write both Worksheets and Worksheets(1): without arguments the collection itself
// is returned, otherwise they go to its default member. A collection used here therefore has to
// declare one.
core::Variant CollectionOrItem(const DispatchPtr& collection, Args args) {
  if (args.empty()) return Object(collection);
  return collection->Invoke(core::kDispIdValue, core::InvokeKind::PropertyGet, args);
}

// The sheets live in one of two places: in the package for an opened file, in the sheets list for
// a workbook built in memory. Code that has to work for both goes through this method and
// SheetName.
int WorkbookState::SheetCount() const {
  return static_cast<int>(IsPackage() ? package->Sheets().size() : sheets.size());
}

std::u16string WorkbookState::SheetName(int index) const {
  return IsPackage() ? package->Sheets().at(index).name : sheets.at(index)->name;
}

// Case is ignored, so "sheet1" finds "Sheet1". The result counts from 0, with -1 for no match.
int WorkbookState::FindSheet(std::u16string_view name) const {
  for (int idx = 0; idx < SheetCount(); ++idx) {
    if (CString(SheetName(idx)).CompareNoCase(std::u16string(name).c_str()) == 0) return idx;
  }
  return -1;
}

// Gathers what WriteXlsx needs from a workbook built in memory. For a package the sheets list is
// not the source of the sheets, so callers check IsPackage first.
WorkbookContent WorkbookState::Content() const {
  WorkbookContent content{sheets, {}, active_sheet};
  for (const auto& pivot : pivots) content.pivots.push_back(pivot->definition);
  return content;
}

void WorkbookState::RefreshPivot(PivotState& pivot) {
  // The query runs before anything is touched, so a failing one leaves the old cells and the
  // recorded size as they were.
  const PivotGrid grid = QueryPivot(pivot.definition);
  PivotDefinition& definition = pivot.definition;
  if (IsPackage()) {
    package->WriteGrid(definition, grid);
  } else {
    const int index = FindSheet(definition.sheet);
    if (index < 0) Fail(u"The sheet '" + definition.sheet + u"' of the pivot table is missing.");
    auto& cells = sheets[index]->cells;
    // Clears the area the previous result covered, whose size the definition still holds.
    // Otherwise a result shrinking from 5 rows to 3 would leave two old rows below it.
    for (int row = 0; row < definition.rows; ++row) {
      for (int col = 0; col < definition.columns; ++col) cells.erase({definition.anchor_row + row, definition.anchor_col + col});
    }
    for (int row = 0; row < grid.rows; ++row) {
      for (int col = 0; col < grid.columns; ++col) {
        const Cell& cell = grid.At(row, col);
        // Blank cells are stored only if they carry a number format; the rest stay out of the map,
        // which has no entry for an empty cell.
        if (!cell.value.IsEmpty() || !cell.format.number_format.empty()) {
          cells[{definition.anchor_row + row, definition.anchor_col + col}] = cell;
        }
      }
    }
  }
  // The new size is recorded only now, because the clearing above needs the old one. It must be in
  // place before DefinitionsChanged, which copies the definitions into the package.
  definition.rows = grid.rows;
  definition.columns = grid.columns;
  DefinitionsChanged();
}

void WorkbookState::DefinitionsChanged() {
  // A workbook built in memory needs no such step, as Content collects its definitions afresh at
  // each save.
  if (!IsPackage()) return;
  std::vector<PivotDefinition> definitions;
  for (const auto& pivot : pivots) definitions.push_back(pivot->definition);
  package->SetDefinitions(std::move(definitions));
}

void WorkbookState::SaveAs(const std::string& target) {
  if (IsPackage()) {
    package->SaveAs(target);
  } else {
    WriteXlsx(Content(), target);
  }
  // Path and name change only after the write succeeded, so after a failed SaveAs the workbook
  // still refers to its earlier file. From here on Save writes to the new target.
  path = target;
  name = FileName(target);
}

// Shows the remaining workbooks when the last owner of the state lets go, normally at the end of
// the script. An application left invisible, or one that was told to quit, shows nothing, and its
// unsaved changes are lost.
ApplicationState::~ApplicationState() {
  if (!visible || quit) return;
  // The window is the spreadsheet's, not the script's: it opens under //B too.
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY counts like an unset one; the workbooks are then written but not opened.
  const bool open_with_desktop = display && *display;
  for (const auto& book : workbooks) {
    // An exception leaving a destructor would end the process, so each one is caught here. The try
    // sits inside the loop so that one failing workbook does not keep the others from being shown.
    try {
      ShowWorkbook(*book, open_with_desktop);
    } catch (const core::DispatchError& error) {
      std::cerr << error.Description().ToUtf8() << "\n";  // the script has ended: nobody else to tell
    } catch (const std::exception& error) {
      std::cerr << error.what() << "\n";
    }
  }
}

void RegisterScriptObjects() {
  static std::once_flag once;
  // Repeated calls, also from several threads, register just once. The factory makes a new
  // ApplicationObject for each request, so applications do not share workbooks.
  std::call_once(once, [] {
    script::RegisterProgId(u"Excel.Application", [] { return std::make_shared<ApplicationObject>(); });
    RegisterClassesRoot();
  });
}

}  // namespace pelmaris::spreadsheet

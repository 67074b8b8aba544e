/*
 * Opens a cube file as the browser's document and answers questions about its members.
 * OnOpenDocument reads the catalog on a worker, replaces the old contents, applies a favorite or a
 * first layout and then pushes the history. Names in a saved state are checked against
 * m_Dimensions, and whether a member still exists is asked of the cube with a small query. Leaf
 * flags are fetched as members need them and kept in two maps until the next cube is opened.
 * Automation failures end here as a message, an empty answer or a quiet user exception.
 */
#include "browser/document/PelmarisReaderDoc.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <exception>

#include "browser/document/AutomationCall.h"
#include "browser/document/PelmarisReaderApp.h"
#include "browser/document/QueryWorker.h"
#include "platform/core/folders.h"
#include "platform/core/locale.h"
#include "platform/core/profile.h"
#include "platform/core/ui_services.h"
#include "platform/olap/mdx/bracket_name.h"
#include "platform/olap/mdx/open_cubes.h"

using browser::TextOf;
using pelmaris::core::DispatchError;
using pelmaris::core::Variant;
using pelmaris::olap::mdx::BracketName;

namespace {

// The face field of a font record holds 31 characters and its end.
constexpr int kMaxFaceNameLength = 31;

// Rounds to the nearest whole number, halves away from zero. The product is made in double, where
// it cannot overflow as an int would; the denominator must not be 0.
int MulDiv(int number, int numerator, int denominator) {
  return static_cast<int>(std::lround(static_cast<double>(number) * numerator / denominator));
}

ChartFont MakeChartFont(int log_pixels_y) {
  ChartFont font;
  const int size = _wtoi(CPelmarisReaderApp::GetFontSizeSetting());
  // Windows fonts take a negative height as the height of the characters without the leading. Size
  // 10 at 96 pixels per inch is 10 * 96 / 72 = 13.33, so -13.
  font.lfHeight = -MulDiv(size, log_pixels_y, 72);
  font.lfFaceName = CPelmarisReaderApp::GetFontFamilySetting().Left(kMaxFaceNameLength);
  return font;
}

CString MakeExportScriptPath() {
  const CString folder = pelmaris::core::GetProductFolder() + u"/Temp";
  pelmaris::core::CreateDirectoryRecursive(folder);  // a failure shows when the script is written
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // Only the name is made here; the random letters keep the scripts of several documents apart in
  // the one folder.
  return folder + u"/export_" + pelmaris::core::RandomCapitals(8) + u".vbs";
}

// What a cube file's catalog tells: the last cube definition's name, its dimensions other
// than "Measures", and the measures.
struct CubeCatalog {
  CString cube_name;
  CDimensions dimensions;
  CStringArray measure_names;
};

// Walks the cube definitions, their dimensions and the levels of each first hierarchy. It fills a
// local result and lets DispatchError pass, so the caller gets a whole catalog or none, and it
// touches no document field, which lets it run on a worker.
CubeCatalog ReadCatalog(const CString& path) {
  CubeCatalog read;
  const Variant catalog = browser::CreateAutomationObject(u"ADOMD.Catalog");
  browser::PutProperty(catalog, u"ActiveConnection", Variant(CPelmarisReaderDoc::GetConnectionString(path)));
  const Variant cube_defs = browser::Invoke(catalog, u"CubeDefs");
  const int cube_count = browser::CountOf(cube_defs);
  browser::Invoke(cube_defs, u"Refresh");
  for (int cube_idx = 0; cube_idx < cube_count; ++cube_idx) {
    const Variant cube_def = browser::ItemAt(cube_defs, cube_idx);
    read.cube_name = TextOf(browser::Invoke(cube_def, u"Name"));
    const Variant dimensions = browser::Invoke(cube_def, u"Dimensions");
    const int dimension_count = browser::CountOf(dimensions);
    for (int dimension_idx = 0; dimension_idx < dimension_count; ++dimension_idx) {
      const Variant dimension = browser::ItemAt(dimensions, dimension_idx);
      const CString name = TextOf(browser::Invoke(dimension, u"Name"));
      CDimension* target = nullptr;
      // The array owns the new dimension and target only points at it. For Measures target stays
      // null, and that is how the level loop below tells the two cases apart.
      if (name != u"Measures") target = read.dimensions.GetAt(read.dimensions.Add(std::make_unique<CDimension>(name)));
      const Variant hierarchies = browser::Invoke(dimension, u"Hierarchies");
      // A dimension without a hierarchy stays in the list with no levels.
      if (browser::CountOf(hierarchies) <= 0) continue;
      const Variant levels = browser::Invoke(browser::ItemAt(hierarchies, 0), u"Levels");
      const int level_count = browser::CountOf(levels);
      for (int level_idx = 0; level_idx < level_count; ++level_idx) {
        const Variant level = browser::ItemAt(levels, level_idx);
        const CString level_name = TextOf(browser::Invoke(level, u"Name"));
        // Members are asked only where they are read: a level of a few hundred thousand
        // members takes seconds to list.
        if (!target) {
          const Variant members = browser::Invoke(level, u"Members");
          const int member_count = browser::CountOf(members);
          for (int member_idx = 0; member_idx < member_count; ++member_idx) {
            read.measure_names.Add(TextOf(browser::Invoke(browser::ItemAt(members, member_idx), u"Name")));
          }
          continue;
        }
        if (level_name == u"(All)") {
          // The first member of the all level becomes the second part of the dimension's unique
          // name, as in [Time].[All].
          const Variant members = browser::Invoke(level, u"Members");
          if (browser::CountOf(members) > 0) target->m_strAllMember = TextOf(browser::Invoke(browser::ItemAt(members, 0), u"Name"));
        }
        target->m_Levels.Add(std::make_unique<CLevel>(level_name));
      }
    }
  }
  return read;
}

}  // namespace

CPelmarisReaderDoc::CPelmarisReaderDoc(const CBrowserServices& services) : m_services(services) {
  SetMeasureIndex(0, false);
  SetViewType(2, false);
  SetStateOption(1, false);
  // The service is called right here, so it has to be filled before the first document is made.
  m_LogFont = MakeChartFont(m_services.screenLogPixelsY());
  const auto& locale = pelmaris::core::Locale::Current();
  m_strDecimalSeparator = locale.decimal_symbol;
  m_strThousandsSeparator = locale.thousands_symbol;
  m_strExportScriptPath = MakeExportScriptPath();
  m_bShowRank = pelmaris::core::GetProfileInt(u"Settings", u"Rank", 1);
  RegisterCommands();
}

CPelmarisReaderDoc::~CPelmarisReaderDoc() {
  // A script still being written is given up before its file is removed.
  if (m_ExportScriptFile) m_ExportScriptFile->Abort();
  ::unlink(m_strExportScriptPath.ToUtf8().c_str());  // gone already is fine
}

bool CPelmarisReaderDoc::OnNewDocument() { return CDocument::OnNewDocument(); }

// The document comes before the frame and the application in the command chain: while work
// runs on a worker, every command of theirs is held here, and clicked meanwhile, it is dropped.
bool CPelmarisReaderDoc::OnCommand(UINT id) {
  if (IsWaitingForWorker()) return true;
  return CDocument::OnCommand(id);
}

bool CPelmarisReaderDoc::OnUpdateCommand(CCmdUI& cmd_ui) {
  if (!IsWaitingForWorker()) return CDocument::OnUpdateCommand(cmd_ui);
  // The true that follows ends the routing, so the frame and the application get no chance to
  // enable the command again.
  cmd_ui.Enable(false);
  return true;
}

// Nothing goes through this archive: OnOpenDocument reads the cube itself and does not call the
// base class.
void CPelmarisReaderDoc::Serialize(CArchive&) {}

// Each call raises m_nOpenCount, so a count remembered from before no longer matches once the
// contents are gone. The leaf maps are not emptied here; OnOpenDocument does that.
void CPelmarisReaderDoc::DeleteContents() {
  ++m_nOpenCount;
  m_strLastMdx.Empty();
  ClearState();
  m_MeasureNames.RemoveAll();
  m_mapFavoriteProperties.RemoveAll();
  m_History.RemoveAll();
  m_pShownState.reset();
  m_ShownHistory.RemoveAll();
  m_Dimensions.RemoveAll();
  CDocument::DeleteContents();
}

CString CPelmarisReaderDoc::GetConnectionString(const CString& path) {
  return pelmaris::olap::mdx::CubeConnectionString(path);
}

bool CPelmarisReaderDoc::OnOpenDocument(const CString& path) {
  CFileStatus status;
  if (!CFile::GetStatus(path, status)) {
    AfxMessageBox(path + u" was not found.");
    return false;
  }
  CWaitCursor wait;
  // The whole catalog is read before anything changes: a cube that fails to open leaves the
  // open one as it was, pivot and history included. It is read on a worker: a large cube
  // takes a while.
  CubeCatalog catalog;
  // Nothing is thrown out of the worker's function. The text of a known error crosses in failure,
  // anything else in other, which is thrown again on this thread; after a good read both are
  // unset.
  std::optional<CString> failure;
  std::exception_ptr other;
  // The function works on this method's locals by reference, which relies on RunOnWorkerThread
  // returning only when the work has ended.
  RunOnWorkerThread(m_services, [&] {
    try {
      catalog = ReadCatalog(path);
    } catch (const DispatchError& error) {
      failure = error.Description();
    } catch (const std::exception& error) {
      failure = CString(error.what());
    } catch (...) {
      other = std::current_exception();
    }
  });
  if (other) std::rethrow_exception(other);
  if (failure) {
    ReportOpenFailure(path, *failure);
    return false;
  }
  SetRowsAxis(CString(), false);
  SetColumnsAxis(kAxisEmpty, false);
  DeleteContents();
  // The catalog moves in after DeleteContents, which would otherwise empty the new dimensions and
  // measures too.
  m_strCubeName = std::move(catalog.cube_name);
  m_Dimensions = std::move(catalog.dimensions);
  m_MeasureNames = std::move(catalog.measure_names);
  // A rebuilt cube may have other leaves: flags of the previous file are not kept.
  m_mapLeafQueried.RemoveAll();
  m_mapLeafFlags.RemoveAll();
  // This needs the new cube's name, dimensions and measures in place, since a favorite is checked
  // against them. The path is handed along because the document's own path is set only afterwards.
  if (!ApplyFavoritesAtOpen(path)) MakeFirstLayout(path);
  PushHistory();
  SetPathName(path);
  SetModifiedFlag(false);
  return true;
}

void CPelmarisReaderDoc::ReportOpenFailure(const CString& path, const CString& reason) {
  AfxMessageBox(path + u" could not be opened:\r\n" + reason);
}

// True when a favorite was applied, in which case the caller makes no first layout. A cube without
// a favorites file, or one whose file yields no state, gives false.
bool CPelmarisReaderDoc::ApplyFavoritesAtOpen(const CString& path) {
  const CString favorites_path = GetFavoritesPathOf(path);
  CFileStatus status;
  if (favorites_path.IsEmpty() || !CFile::GetStatus(favorites_path, status)) return false;
  CCubeFavorites favorites;
  favorites.Load(favorites_path);  // a damaged file still offers the states read whole
  bool applied = false;
  if (!favorites.m_States.IsEmpty()) {
    // With states A, B and C and only B marked as default, B is chosen; with none marked, A.
    const CCubeState* chosen = favorites.m_States.GetAt(0);
    for (const auto& state : favorites.m_States) {
      if (state->m_bDefault) {
        chosen = state.get();
        break;
      }
    }
    // SanitizeState rewrites the state it is given, so it gets a copy.
    CCubeState safe;
    safe.CopyFrom(*chosen);
    SanitizeState(safe, path);
    ApplyState(safe, false);
    applied = true;
  }
  // The pairs are taken over even when the file held no states and the result is false.
  m_mapFavoriteProperties.RemoveAll();
  for (const auto& [key, value] : favorites.m_Properties) m_mapFavoriteProperties.SetAt(key, value);
  return applied;
}

void CPelmarisReaderDoc::MakeFirstLayout(const CString& path) {
  SetMeasureIndex(0, false);
  CFileStatus status;
  // A file whose size IsFirstLayoutSize turns down, or a cube without dimensions, keeps the rows
  // as OnOpenDocument left them.
  if (!CFile::GetStatus(path, status) || !IsFirstLayoutSize(status.m_size) || m_Dimensions.IsEmpty()) return;
  SetRowsAxis(m_Dimensions.GetAt(0)->GetUniqueName(), false);
}

// The ending is compared case-sensitively: sales.cub gives sales.cub.fv, while sales.CUB gives an
// empty path, which the open takes as no favorites.
CString CPelmarisReaderDoc::GetFavoritesPathOf(const CString& cube_path) {
  if (cube_path.Right(4) != u".cub") return {};
  return cube_path + u".fv";
}

// Makes a saved state fit the cube just opened. An axis or filter that is malformed or names an
// unknown dimension is dropped without a word. A member missing from a known dimension is
// collected in gone for the message; an axis then falls back to its whole dimension and a filter
// is removed.
void CPelmarisReaderDoc::SanitizeState(CCubeState& state, const CString& cube_path) const {
  CString gone;
  for (CString* axis : {&state.m_strRows, &state.m_strColumns, &state.m_strSubrows}) {
    // This test has to come first: IsGoneMember uses the value's dimension without checking that
    // there is one.
    if (!IsAxisValueOfThisCube(*axis)) {
      *axis = kAxisEmpty;
    } else if (IsGoneMember(*axis, cube_path)) {
      // Noted before the axis is overwritten, so that the message names the lost member.
      gone += u"\r\n" + *axis;
      *axis = FindDimensionOfMember(*axis)->GetUniqueName();
    }
  }
  // Runs from the last to the first, so a removal does not shift the filters still to be checked.
  for (int filter_idx = state.m_Filters.GetSize() - 1; filter_idx >= 0; --filter_idx) {
    const CString member = state.m_Filters.GetAt(filter_idx)->m_strMember;
    if (!IsWellFormedUniqueName(member) || !FindDimensionOfMember(member)) {
      state.m_Filters.RemoveAt(filter_idx);
    } else if (IsGoneMember(member, cube_path)) {
      gone += u"\r\n" + member;
      state.m_Filters.RemoveAt(filter_idx);
    }
  }
  // The state keeps its measure by number: one beyond the cube's measures would show the first
  // measure's figures with no measure marked.
  if (state.m_nMeasure < 0 || state.m_nMeasure >= m_MeasureNames.GetSize()) {
    CString measure;
    // The message counts from 1: m_nMeasure 4 on a cube with three measures is told as number 5
    // and then becomes 0.
    measure.Format(u"\r\nits measure, number %d of the cube it was saved on", state.m_nMeasure + 1);
    gone += measure;
    state.m_nMeasure = 0;
  }
  if (!gone.IsEmpty()) {
    m_services.tellOverMainWindow(u"The favorite \"" + state.m_strName + u"\" shows members that the cube no longer has:" + gone);
  }
}

// Asks the cube itself: the browser keeps no member list.
bool CPelmarisReaderDoc::IsGoneMember(const CString& value, const CString& cube_path) const {
  if (value.IsEmpty() || value == kAxisEmpty || value == kAxisMeasures) return false;
  // The whole dimension's name was built from the catalog, so it needs no query. The value must
  // belong to a known dimension here, as the pointer is used unchecked.
  if (value == FindDimensionOfMember(value)->GetUniqueName()) return false;
  const std::optional<Variant> cellset =
      TryOpenCellset(u" Select {" + value + u"} ON 0 From " + BracketName(m_strCubeName), cube_path);
  if (!cellset) return true;
  try {
    const Variant axes = browser::Invoke(*cellset, u"Axes");
    // The query put one set on one axis. A member the cube lacks may fail the query or just leave
    // the axis without positions; both count as gone.
    return browser::CountOf(axes) != 1 || browser::CountOf(browser::Invoke(browser::ItemAt(axes, 0), u"Positions")) == 0;
  } catch (const DispatchError&) {
    return true;
  }
}

bool CPelmarisReaderDoc::IsAxisValueOfThisCube(const CString& value) const {
  // These three values name no dimension, so they fit whatever cube is open.
  if (value.IsEmpty() || value == kAxisEmpty || value == kAxisMeasures) return true;
  return IsWellFormedUniqueName(value) && FindDimensionOfMember(value) != nullptr;
}

// Gets the leaf flags for a member's children, once per member. m_mapLeafQueried serves as a set:
// its keys are the members already dealt with and its values stay null.
void CPelmarisReaderDoc::LoadLeafFlags(const CString& member) {
  if (member.CompareNoCase(kAxisEmpty) == 0 || member.CompareNoCase(kAxisMeasures) == 0) return;
  if (m_mapLeafQueried.Find(member)) return;
  // Children on the dimension's last level are leaves, whatever their number: no query.
  if (IsOnLastLevel(member, 1)) {
    m_mapLeafQueried.SetAt(member, nullptr);
    return;
  }
  const CString mdx = BuildLeafFlagsQuery(member);
  Variant connection;
  Variant records;
  try {
    connection = browser::CreateAutomationObject(u"ADODB.Connection");
    browser::Invoke(connection, u"Open", {Variant(GetConnectionString(GetPathName())), Variant(u""), Variant(u"")});
    records = browser::Invoke(connection, u"Execute", {Variant(mdx), Variant::Missing(), Variant(-1)});
  } catch (const DispatchError&) {
    AfxThrowUserException();  // the view's refresh ends quietly and tries again next time
  }
  try {
    // Reached only with an open connection and a result, since AfxThrowUserException does not
    // return.
    while (!browser::Invoke(records, u"EOF").GetBool()) {
      const Variant fields = browser::Invoke(records, u"Fields");
      const int field_count = browser::CountOf(fields);
      for (int field_idx = 0; field_idx < field_count; ++field_idx) {
        const Variant field = browser::ItemAt(fields, field_idx);
        const Variant value = browser::Invoke(field, u"Value");
        // A field of another type holds no flag and is passed over.
        if (value.Type() != pelmaris::core::VarType::I4) continue;
        // The map stores pointers, so the flag itself is kept as the pointer value 1 or 0. It must
        // be compared, as IsMeasureName does, and never followed.
        m_mapLeafFlags.SetAt(TextOf(browser::Invoke(field, u"Name")),
                             reinterpret_cast<void*>(static_cast<std::intptr_t>(value.GetI4() == 1 ? 1 : 0)));
      }
      try {
        browser::Invoke(records, u"MoveNext");
      } catch (const DispatchError&) {
        break;  // what was read stands
      }
    }
    // Closing comes before the mark. If it fails, the flags read so far stay in the map but the
    // member is asked again.
    browser::Invoke(records, u"Close");
    browser::Invoke(connection, u"Close");
  } catch (const DispatchError&) {
    return;  // not marked as queried: the next refresh asks again
  }
  m_mapLeafQueried.SetAt(member, nullptr);
}

// True for more than measures: a member counts too when its stored flag is 1 or, with no flag
// stored, when it lies on its dimension's last level.
bool CPelmarisReaderDoc::IsMeasureName(const CString& name) const {
  // The prefix with its brackets and dot is 11 characters long, and its case does not matter.
  if (name.Left(11).CompareNoCase(u"[measures].") == 0) return true;
  void* const* flag = m_mapLeafFlags.Find(name);
  if (flag) return *flag == reinterpret_cast<void*>(static_cast<std::intptr_t>(1));
  return IsOnLastLevel(name, 0);
}

// A unique name holds the dimension, then one part per level down to the member's own.
bool CPelmarisReaderDoc::IsOnLastLevel(const CString& member, int levels_below) const {
  const CDimension* dimension = FindDimensionOfMember(member);
  // With the levels (All), Year and Month, a member of depth 2 and levels_below 1 make 3, so its
  // children are on the last level; with levels_below 0 the same member is not. A dimension
  // without levels gives false.
  return dimension && dimension->m_Levels.GetSize() > 0 &&
         GetMemberDepth(member) + levels_below == dimension->m_Levels.GetSize();
}

// Runs the query on the open cube and, unlike TryOpenCellset, shows the query text when it fails.
std::optional<Variant> CPelmarisReaderDoc::OpenCellset(const CString& mdx) const {
  std::optional<Variant> cellset = TryOpenCellset(mdx, GetPathName());
  if (!cellset) AfxMessageBox(mdx + u" failed");
  return cellset;
}

// A failure to create the object and a failure to run the query both come back as no value, and
// the caller decides whether to tell the user. The path is a parameter because favorites are
// checked before the document has its new one.
std::optional<Variant> CPelmarisReaderDoc::TryOpenCellset(const CString& mdx, const CString& cube_path) const {
  try {
    Variant cellset = browser::CreateAutomationObject(u"ADOMD.Cellset");
    browser::Invoke(cellset, u"Open", {Variant(mdx), Variant(GetConnectionString(cube_path))});
    return cellset;
  } catch (const DispatchError&) {
    return std::nullopt;
  }
}

// Asks for all captions in one query and appends them to captions without emptying it first. The
// set lists the members in the given order, and the captions are read off position by position.
void CPelmarisReaderDoc::QueryMemberCaptions(const CStringArray& members, CStringArray& captions) {
  CString list;
  for (int member_idx = 0; member_idx < members.GetSize(); ++member_idx) {
    if (member_idx > 0) list += u", ";
    list += members[member_idx];
  }
  // A member the cube no longer has (it was rebuilt) fails the result view's query too, whose
  // message says why: the field list adds none of its own.
  const std::optional<Variant> cellset =
      TryOpenCellset(u" Select {" + list + u"} ON 0 From " + BracketName(m_strCubeName), GetPathName());
  if (!cellset) AfxThrowUserException();
  try {
    const Variant axes = browser::Invoke(*cellset, u"Axes");
    // One axis was asked for; with another number captions is left as it came.
    if (browser::CountOf(axes) != 1) return;
    const Variant positions = browser::Invoke(browser::ItemAt(axes, 0), u"Positions");
    const int position_count = browser::CountOf(positions);
    for (int position_idx = 0; position_idx < position_count; ++position_idx) {
      // A position holds one member for each dimension on the axis, hence the inner loop.
      const Variant position_members = browser::Invoke(browser::ItemAt(positions, position_idx), u"Members");
      const int member_count = browser::CountOf(position_members);
      for (int member_idx = 0; member_idx < member_count; ++member_idx) {
        captions.Add(TextOf(browser::Invoke(browser::ItemAt(position_members, member_idx), u"Caption")));
      }
    }
  } catch (const DispatchError&) {
    // The captions gathered so far are the answer, as the views expect.
  }
}

#pragma once
// The browser's document: the open cube's metadata, the pivot state with its history and
// favorites, the MDX texts of the views, the Excel export script, the workbook list commands
// and the dashboard hand-over record. No window: steps that need one, and keeping the frame in
// step, go through the program's services.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/document/BrowserServices.h"
#include "browser/document/CubeFavorites.h"
#include "browser/document/CubeState.h"
#include "browser/document/Dimensions.h"
#include "browser/document/UniqueNames.h"
#include "platform/core/document.h"
#include "platform/core/file.h"
#include "platform/core/variant.h"

using COLORREF = std::uint32_t;  // red in the low byte

// The chart views' font: face and pixel height (negative: character height, as fonts take it).
struct ChartFont {
  int lfHeight = 0;
  int lfWeight = 400;
  CString lfFaceName;
};

// What an update handler answers for one command.
struct CommandState {
  bool enabled = true;
  int checked = 0;
  friend bool operator==(const CommandState&, const CommandState&) = default;
};

class CPelmarisReaderDoc : public CDocument {
 public:
  // The services outlive the document.
  explicit CPelmarisReaderDoc(const CBrowserServices& services);
  ~CPelmarisReaderDoc() override;
  const CBrowserServices& GetServices() const { return m_services; }

  // Document life.
  bool OnNewDocument() override;
  // Opens a cube file: metadata, favorites or the first layout, one history entry. The path
  // becomes the document's on success; on failure the user is told why.
  bool OnOpenDocument(const CString& path) override;
  void DeleteContents() override;
  void Serialize(CArchive& archive) override;
  bool OnCommand(UINT id) override;
  bool OnUpdateCommand(CCmdUI& cmd_ui) override;
  // Counts the cubes opened into this document: a query's result of an earlier count is of a
  // cube that is no longer open.
  int GetOpenCount() const { return m_nOpenCount; }

  // Cube services of the views.
  void LoadLeafFlags(const CString& member);
  bool IsMeasureName(const CString& name) const;
  // Whether the member lies levels_below levels above its dimension's last level.
  bool IsOnLastLevel(const CString& member, int levels_below) const;
  void QueryMemberCaptions(const CStringArray& members, CStringArray& captions);
  // An ADOMD cellset of mdx on this document's cube; nothing, after the message
  // "<mdx> failed", when it cannot be opened.
  std::optional<pelmaris::core::Variant> OpenCellset(const CString& mdx) const;
  CWndRef GetColumnViewWindow() const { return GetViewWnd("CColumnView"); }
  CWndRef GetTableViewWindow() const { return GetViewWnd("CTableView"); }
  // Cube files of 50 MiB or more open without a first layout, so that no query runs at once.
  static bool IsFirstLayoutSize(std::uint64_t file_size) { return file_size < 0x3200000; }
  // "Provider=MSOLAP.2;DATA SOURCE=<path>", the path quoted where it must be.
  static CString GetConnectionString(const CString& path);

  // Pivot state.
  CString GetRowsAxis() const { return m_State.m_strRows; }
  CString GetColumnsAxis() const { return m_State.m_strColumns; }
  CString GetSubrowsAxis() const { return m_State.m_strSubrows; }
  int GetViewType() const { return m_State.m_nViewType; }
  int GetMeasureIndex() const { return m_State.m_nMeasure; }
  int GetSortOrder() const { return m_State.m_nSort; }
  bool GetShowEmptyCells() const { return m_State.m_bShowEmptyCells != 0; }
  CString GetTopFunction() const { return m_State.m_strTopFunction; }
  CString GetTopArgument() const { return m_State.m_strTopArgument; }
  CString GetStateName() const { return m_State.m_strName; }
  int GetFilterCount() const { return m_State.m_Filters.GetSize(); }
  CString GetFilterMember(int index) const;
  const CCubeState& GetState() const { return m_State; }

  void SetRowsAxis(const CString& value, bool push);
  void SetColumnsAxis(const CString& value, bool push);
  void SetSubrowsAxis(const CString& value, bool push);
  void SetMeasureIndex(int index, bool push);
  void SetViewType(int view_type, bool push);
  void SetStateOption(int option, bool push);
  void SetSortOrder(int sort);
  void SetShowEmptyCells(bool show);
  void SetTopFunction(const CString& function, const CString& argument);
  void SetStateName(const CString& name);
  void SetFilter(const CString& member, bool has_previous, bool has_next);
  void ReplaceFilter(int index, const CString& member, bool has_previous, bool has_next);
  void RemoveFilter(int index);
  void ApplyState(const CCubeState& state, bool push);
  void ClearState() { m_State.Clear(); }
  void PushHistory();

  void ResetRowsAxis() { SetRowsAxis(CString(), false); }
  void ResetColumnsAxis() { SetColumnsAxis(kAxisEmpty, false); }
  void PromoteSubrows();
  bool CanDrillUpRows() const { return GetMemberDepth(m_State.m_strRows) > 1; }
  bool CanDrillUpColumns() const { return GetMemberDepth(m_State.m_strColumns) > 1; }
  void ShowCurrentView();
  CString GetFilterLabel() const;
  // "Favorites", or "Favorites: " and the state's name.
  CString GetFavoritesButtonText() const;
  int GetHistoryCount() const { return m_History.GetSize(); }
  int GetHistoryIndex() const { return m_nHistoryIndex; }
  const CCubeState& GetHistoryEntry(int index) const { return *m_History.GetAt(index); }
  // A view's query succeeded: its state, with the history as it stands, is what the views show.
  void NoteStateShown();
  // "Invalid query:" with the engine's reason and the text. Then, once the failed update has
  // ended, the state and history of the last query shown come back and every view shows them,
  // so no pane labels the numbers on screen with another measure or member. A history entry
  // that failed leaves the history, so Previous and Next go past it. Should the state shown
  // fail too (the cube was rebuilt without what it shows), nothing more is said: the panes
  // keep its figures.
  void ReportFailedQuery(const CString& mdx, const CString& reason);

  // The update rule of a document command; nullopt for a command the document does not own.
  std::optional<CommandState> GetCommandState(UINT id) const;

  // Unique names against this cube.
  CDimension* FindDimensionOfMember(const CString& member) const;
  void GetMemberPath(const CString& member, CStringArray& path, bool fold) const;
  CDimension* GetRowsDimension() const { return DimensionOfAxis(m_State.m_strRows); }
  CDimension* GetColumnsDimension() const { return DimensionOfAxis(m_State.m_strColumns); }
  CDimension* GetSubrowsDimension() const { return DimensionOfAxis(m_State.m_strSubrows); }

  // MDX texts of the views (lines end in CR LF).
  CString BuildNamedSetClause(const CDimension* axis_dimension, const CString& axis_value,
                              const CDimension* other_dimension, const CString& other_value) const;
  CString BuildOneAxisQuery(const CDimension* axis_dimension, const CString& axis_value, bool total);
  CString BuildTwoAxisQuery(const CDimension* rows_dimension, const CString& rows_value,
                            const CDimension* columns_dimension, const CString& columns_value, bool total);
  CString BuildSingleCellQuery() const;
  // The member's children on axis 0 with one cell each: 1 for a leaf, 0 for a member with
  // children. The leaf flags and the member filter dialog both ask it.
  CString BuildLeafFlagsQuery(const CString& member) const;

  // Excel export script (UTF-16LE with a byte-order mark, CR LF lines). The script is
  // replaced only when CloseExportScript completes it.
  void OpenExportScript();
  void WriteExportScriptLine(const CString& line);
  // Whole lines, each ending with CR LF, in one write.
  void WriteExportScriptText(std::u16string_view text);
  void CloseExportScript();
  const CString& GetExportScriptPath() const { return m_strExportScriptPath; }

  // Favorites: "<cube>.fv" beside a ".cub" file, else empty.
  CString GetFavoritesPath() const { return GetFavoritesPathOf(GetPathName()); }
  static CString GetFavoritesPathOf(const CString& cube_path);
  // "<cube>.wb" beside the cube.
  CString GetWorkbookListPath() const { return GetPathName() + u".wb"; }
  // The workbook script in the temporary folder, written from the program's copy once a run.
  CString GetOpenCubeScriptPath();

  // The dashboard hand-over record: the byte count, then a storing archive of version 1, the
  // view type, the cube path and the last MDX text.
  std::vector<std::uint8_t> ClipboardReportRecord() const;

  // Cell values and formatting.
  static double VariantToDouble(const pelmaris::core::Variant& value);
  static bool IsNumericVariant(const pelmaris::core::Variant& value);
  CString FormatNumber(double value, int decimals, bool remove_trailing_zeros, bool group_thousands) const;
  // UTF-8 bytes, letters, digits and "-_." kept, the rest as %xx; half a surrogate pair as its
  // WTF-8 bytes, so that core::PercentDecode gives back exactly the text.
  static CString EncodeLinkValue(const CString& text);
  // The same added to the end of a link; true, as every text now encodes.
  static bool AppendEncodedLinkValue(std::u16string& link, const CString& text);

  // Chart palette and axis step.
  static unsigned GetFirstColorIndex() { return 0; }
  static COLORREF NextChartColor(unsigned& color_index);
  static int RoundToNiceStep(double x);

  // Commands (ids in CommandIds.h).
  void OnViewTable() { OnViewType(1); }
  void OnViewPie() { OnViewType(2); }
  void OnViewColumns() { OnViewType(3); }
  void OnSortAscending() { OnSort(1); }
  void OnSortDescending() { OnSort(-1); }
  void OnEmptyCells();
  void OnShowRank();
  void OnTopPreset(UINT id);
  void OnTopMore();
  void OnHistoryPrevious();
  void OnHistoryNext();
  void OnExcel();
  void OnExportToExcel();
  void OnOpenCubeInNewWorkbook();
  void OnRefreshWorkbooks();
  void OnAddToFavorites();
  void OnOrganizeFavorites();
  void OnApplyFavorite(UINT id);

  // Members as the views and the features read them.
  CMapStringToPtr m_mapLeafQueried;
  CMapStringToPtr m_mapLeafFlags;
  int m_bShowRank = 1;
  std::uint8_t m_bRewriteOpenCubeScript = 1;
  CString m_strExportScriptPath;
  std::unique_ptr<pelmaris::core::AtomicFile> m_ExportScriptFile;
  COwningArray<CCubeState> m_History;
  int m_nHistoryIndex = -1;
  CString m_strLastMdx;
  int m_nCurrentFavoriteCommand = -1;
  CString m_strDecimalSeparator;
  CString m_strThousandsSeparator;
  CCubeState m_State;
  ChartFont m_LogFont;
  CMapStringToString m_mapFavoriteProperties;
  CStringArray m_MeasureNames;
  CDimensions m_Dimensions;
  CString m_strCubeName;

 private:
  const CBrowserServices& m_services;
  int m_nOpenCount = 0;
  // The state, history and history index of the last query a view showed; none before the
  // first one of a cube.
  std::unique_ptr<CCubeState> m_pShownState;
  COwningArray<CCubeState> m_ShownHistory;
  int m_nShownHistoryIndex = -1;
  // While the views show that state again after a failure.
  bool m_bRestoringShownState = false;
  // Calls posted for later reach only a document that is still there.
  std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);

  void RegisterCommands();
  void ApplyAxisExclusion(const CString& value, CString& first, CString& second);
  CDimension* DimensionOfAxis(const CString& value) const;
  bool ApplyFavoritesAtOpen(const CString& path);
  void MakeFirstLayout(const CString& path);
  void ReportOpenFailure(const CString& path, const CString& reason);
  // Unsafe axes and filters of a state read from a file become nothing. Members the cube at
  // cube_path no longer has (it was rebuilt since the favorite was saved) leave their
  // dimension's top on the axis or take their filter along, and the user is told which.
  void SanitizeState(CCubeState& state, const CString& cube_path) const;
  bool IsAxisValueOfThisCube(const CString& value) const;
  bool IsGoneMember(const CString& value, const CString& cube_path) const;
  std::optional<pelmaris::core::Variant> TryOpenCellset(const CString& mdx, const CString& cube_path) const;
  void OnViewType(int view_type);
  void OnSort(int sort);
  void ShowHistoryEntry(int index);
  // failed_entry: the history entry whose query failed (reached by Previous or Next), or -1.
  void RestoreShownState(int failed_entry);
  void DropHistoryEntry(int entry);
  bool CanGoPrevious() const;
  bool CanGoNext() const;
  bool CanOrganizeFavorites() const;
  // Loads the favorites for a change; false (after a message) when the file must not be replaced.
  bool LoadFavoritesForChange(CCubeFavorites& favorites, const CString& path) const;
  void SaveFavorites(CCubeFavorites& favorites, const CString& path) const;

  // MDX pieces.
  CString MeasureName() const;
  // The top function when it is one of the six and its argument a plain number; else empty.
  CString EffectiveTopFunction() const;
  CString MeasuresList() const;
  // "\r\nWHERE\r\n(...)" of `where` and the filters on neither axis dimension; empty when nothing.
  CString Slicer(CString where, const CDimension* first_axis, const CDimension* second_axis) const;
  CString Tuple(const CDimension* axis_dimension, const CDimension* other_dimension, const CString& other_value) const;
  static CString ChildrenSet(const CString& value, bool total, bool non_empty);
};

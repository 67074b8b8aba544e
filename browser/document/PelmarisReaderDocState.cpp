// The pivot state of the document: setters with their exclusion rule, the history, and the
// commands that change the state directly.
#include <array>

#include "browser/document/CommandIds.h"
#include "browser/document/PelmarisReaderDoc.h"
#include "platform/core/profile.h"
#include "platform/core/program_folder.h"
#include "platform/core/ui_services.h"
#include "platform/core/wnd_ref.h"

namespace {

// Changes the pivot state in m_State and keeps a history of full copies of it. Command handlers
// call the setters, which clear the favorite's name and push a copy, and then redraw the views. A
// history index of -1 means the newest entry; any other value is the entry reached by going back
// or forward. A second snapshot of state and history is taken by NoteStateShown, and a failed
// query returns to it. The table of these presets drives the handlers, the check marks and the
// registration alike.
struct TopPreset {
  UINT id;
  const char16_t* function;
  const char16_t* argument;
};

// The ribbon's fixed top and bottom choices.
constexpr std::array<TopPreset, 6> kTopPresets{{
    {ID_TOP_10, u"TopCount", u"10"},
    {ID_TOP_50, u"TopCount", u"50"},
    {ID_TOP_80_PERCENT, u"TopPercent", u"80"},
    {ID_BOTTOM_10, u"BottomCount", u"10"},
    {ID_BOTTOM_50, u"BottomCount", u"50"},
    {ID_BOTTOM_20_PERCENT, u"BottomPercent", u"20"},
}};

// Clones every entry, because each array owns its states and the two must be able to change apart.
// The target is emptied first, so the source has to be a different array.
void CopyHistory(const COwningArray<CCubeState>& from, COwningArray<CCubeState>& to) {
  to.RemoveAll();
  for (const auto& entry : from) {
    auto copy = std::make_unique<CCubeState>();
    copy->CopyFrom(*entry);
    to.Add(std::move(copy));
  }
}

// Returns a pointer into the constant table, or null for an id that is not a preset.
const TopPreset* FindPreset(UINT id) {
  for (const TopPreset& preset : kTopPresets) {
    if (preset.id == id) return &preset;
  }
  return nullptr;
}

}  // namespace

CString CPelmarisReaderDoc::GetFilterMember(int index) const {
  if (index < 0 || index >= m_State.m_Filters.GetSize()) return {};
  return m_State.m_Filters.GetAt(index)->m_strMember;
}

// Keeps a dimension from standing on two axes. The setters pass the two axes they are not setting:
// with [Time].[2024] on the rows, putting [Time].[2023] on the columns empties the rows.
void CPelmarisReaderDoc::ApplyAxisExclusion(const CString& value, CString& first, CString& second) {
  if (value == kAxisMeasures) {
    for (CString* axis : {&first, &second}) {
      if (*axis == kAxisMeasures) *axis = kAxisEmpty;
    }
    return;
  }
  // Several axes may be empty at once, so an empty value displaces nothing.
  if (value == kAxisEmpty) return;
  // No dimension equals no dimension: an unknown value also clears the other axes that name none.
  const CDimension* dimension = FindDimensionOfMember(value);
  for (CString* axis : {&first, &second}) {
    if (FindDimensionOfMember(*axis) == dimension) *axis = kAxisEmpty;
  }
}

// The name is cleared because the state no longer matches the favorite it came from, and before
// the push so that the history entry has no name either. Passing false for push lets a caller make
// several changes and record them as one entry.
void CPelmarisReaderDoc::SetRowsAxis(const CString& value, bool push) {
  ApplyAxisExclusion(value, m_State.m_strColumns, m_State.m_strSubrows);
  m_State.m_strName.Empty();
  m_State.m_strRows = value;
  if (push) PushHistory();
}

void CPelmarisReaderDoc::SetColumnsAxis(const CString& value, bool push) {
  ApplyAxisExclusion(value, m_State.m_strRows, m_State.m_strSubrows);
  m_State.m_strName.Empty();
  m_State.m_strColumns = value;
  if (push) PushHistory();
}

void CPelmarisReaderDoc::SetSubrowsAxis(const CString& value, bool push) {
  ApplyAxisExclusion(value, m_State.m_strRows, m_State.m_strColumns);
  m_State.m_strName.Empty();
  m_State.m_strSubrows = value;
  if (push) PushHistory();
}

// The index is stored unchecked; MeasureName falls back to the first measure when it is out of
// range.
void CPelmarisReaderDoc::SetMeasureIndex(int index, bool push) {
  m_State.m_strName.Empty();
  m_State.m_nMeasure = index;
  if (push) PushHistory();
}

void CPelmarisReaderDoc::SetViewType(int view_type, bool push) {
  m_State.m_strName.Empty();
  m_State.m_nViewType = view_type;
  if (push) PushHistory();
}

void CPelmarisReaderDoc::SetStateOption(int option, bool push) {
  m_State.m_strName.Empty();
  m_State.m_nOption = option;
  if (push) PushHistory();
}

// The query builder reads a positive value as ascending, a negative one as descending and 0 as
// unsorted.
void CPelmarisReaderDoc::SetSortOrder(int sort) {
  m_State.m_strName.Empty();
  m_State.m_nSort = sort;
  PushHistory();
}

void CPelmarisReaderDoc::SetShowEmptyCells(bool show) {
  m_State.m_strName.Empty();
  m_State.m_bShowEmptyCells = show ? 1 : 0;
  PushHistory();
}

void CPelmarisReaderDoc::SetTopFunction(const CString& function, const CString& argument) {
  m_State.m_strName.Empty();
  m_State.m_strTopFunction = function;
  m_State.m_strTopArgument = argument;
  PushHistory();
}

// Unlike the other setters this keeps a name on the state, so it has to run after them; they would
// clear it again.
void CPelmarisReaderDoc::SetStateName(const CString& name) {
  m_State.m_strName = name;
  PushHistory();
}

void CPelmarisReaderDoc::SetFilter(const CString& member, bool has_previous, bool has_next) {
  const CString dimension = GetDimensionNameOfMember(member);
  auto& filters = m_State.m_Filters;
  // Keeps one filter per dimension, compared without case. With [Time].[2023] and [Region].[East]
  // set, adding [Time].[2024] leaves [Region].[East], [Time].[2024]. Running backwards keeps the
  // remaining indices valid while entries are removed.
  for (int filter_idx = filters.GetSize() - 1; filter_idx >= 0; --filter_idx) {
    if (GetDimensionNameOfMember(filters.GetAt(filter_idx)->m_strMember).CompareNoCase(dimension) == 0) {
      filters.RemoveAt(filter_idx);
    }
  }
  m_State.m_strName.Empty();
  filters.Add(std::make_unique<CFilter>(member, has_previous, has_next));
  PushHistory();
}

void CPelmarisReaderDoc::ReplaceFilter(int index, const CString& member, bool has_previous, bool has_next) {
  m_State.m_strName.Empty();
  if (index < 0 || index >= m_State.m_Filters.GetSize()) return;
  // Changes the filter in place, so it keeps its position in the list. Other filters are not
  // searched for the same dimension, so the caller should pass a member of the dimension being
  // replaced.
  CFilter& filter = *m_State.m_Filters.GetAt(index);
  filter.m_strMember = member;
  filter.m_bHasPrevious = has_previous ? 1 : 0;
  filter.m_bHasNext = has_next ? 1 : 0;
  PushHistory();
}

void CPelmarisReaderDoc::RemoveFilter(int index) {
  m_State.m_strName.Empty();
  if (index < 0 || index >= m_State.m_Filters.GetSize()) return;
  m_State.m_Filters.RemoveAt(index);
  PushHistory();
}

// Replaces the whole state. Moving through the history and restoring after a failure pass false,
// since they must not add an entry of their own.
void CPelmarisReaderDoc::ApplyState(const CCubeState& state, bool push) {
  m_State.CopyFrom(state);
  if (push) PushHistory();
}

void CPelmarisReaderDoc::PushHistory() {
  // A change made after going back discards the entries ahead: with five entries and index 2,
  // entries 3 and 4 go and the new one becomes entry 3.
  if (m_nHistoryIndex != -1) {
    while (m_History.GetSize() > m_nHistoryIndex + 1) m_History.RemoveAt(m_History.GetSize() - 1);
  }
  auto entry = std::make_unique<CCubeState>();
  entry->CopyFrom(m_State);
  m_History.Add(std::move(entry));
  m_nHistoryIndex = -1;
}

// Records the point that RestoreShownState returns to. The history is copied along with the state,
// so that entries pushed for a query that fails later can be undone as well.
void CPelmarisReaderDoc::NoteStateShown() {
  if (!m_pShownState) m_pShownState = std::make_unique<CCubeState>();
  m_pShownState->CopyFrom(m_State);
  CopyHistory(m_History, m_ShownHistory);
  m_nShownHistoryIndex = m_nHistoryIndex;
}

void CPelmarisReaderDoc::ReportFailedQuery(const CString& mdx, const CString& reason) {
  // A query that fails while the last shown state is being restored is ignored; reporting it would
  // post another restore and could repeat without end.
  if (m_bRestoringShownState) return;
  CString text = u"Invalid query:\r\n";
  if (!reason.IsEmpty()) text += reason + u"\r\n\r\n";
  AfxMessageBox(text + mdx, MB_OK);
  // Until a state has been shown there is nothing to return to, so the message is all that
  // happens.
  if (!m_pShownState) return;
  // Not from inside the view's own load, which is still running.
  pelmaris::core::MessageLoop::Current().Post(
      [this, alive = std::weak_ptr<bool>(m_pAlive), failed_entry = m_nHistoryIndex] {
        // The document may be gone by the time this runs; the weak pointer then no longer locks
        // and nothing is touched. The failed entry's index was captured when posting, because the
        // current index can change before then.
        if (alive.lock()) RestoreShownState(failed_entry);
      });
}

void CPelmarisReaderDoc::RestoreShownState(int failed_entry) {
  if (!m_pShownState) return;
  ApplyState(*m_pShownState, false);
  CopyHistory(m_ShownHistory, m_History);
  m_nHistoryIndex = m_nShownHistoryIndex;
  // After a new change failed, the index is -1 and the restored history already lacks that entry,
  // so the drop is refused by its range check. After a move to entry 3 failed, entry 3 is still in
  // the snapshot and has to be removed so that the user does not land on it again.
  if (failed_entry != m_nShownHistoryIndex) DropHistoryEntry(failed_entry);
  // The flag silences ReportFailedQuery only for queries that run within the two calls below, so
  // it is set just around them.
  m_bRestoringShownState = true;
  ShowCurrentView();
  UpdateAllViews(nullptr);
  m_bRestoringShownState = false;
}

void CPelmarisReaderDoc::DropHistoryEntry(int entry) {
  if (entry < 0 || entry >= m_History.GetSize()) return;
  // The entry leaves both histories so that their indices keep meaning the same states.
  for (COwningArray<CCubeState>* history : {&m_History, &m_ShownHistory}) history->RemoveAt(entry);
  for (int* index : {&m_nHistoryIndex, &m_nShownHistoryIndex}) {
    // Entries behind the removed one move up: after dropping entry 2, index 4 becomes 3, while -1
    // stays the newest.
    if (*index > entry) --*index;
  }
}

// Moves the subrows up when the rows are empty, so that the inner axis does not stand alone. It
// adds no history entry and keeps the name.
void CPelmarisReaderDoc::PromoteSubrows() {
  if (m_State.m_strRows != kAxisEmpty || m_State.m_strSubrows == kAxisEmpty) return;
  m_State.m_strRows = m_State.m_strSubrows;
  m_State.m_strSubrows = kAxisEmpty;
}

void CPelmarisReaderDoc::ShowCurrentView() {
  const int view_type = GetViewType();
  // Only the table, pie and column views, numbered 1 to 3, can be shown; any other value leaves
  // the current view in place.
  if (view_type < 1 || view_type > 3) return;
  m_services.showView(view_type);
}

// Reads the stored function directly and not through EffectiveTopFunction. TopPercent with 80
// gives "Top 80%", and an unknown function gives an empty label.
CString CPelmarisReaderDoc::GetFilterLabel() const {
  const CString& function = m_State.m_strTopFunction;
  const CString& argument = m_State.m_strTopArgument;
  if (function.IsEmpty()) return u"All";
  if (function == u"TopCount") return u"Top " + argument;
  if (function == u"BottomCount") return u"Bottom " + argument;
  if (function == u"TopPercent") return u"Top " + argument + u"%";
  if (function == u"BottomPercent") return u"Bottom " + argument + u"%";
  if (function == u"TopSum") return u"TopSum " + argument;
  if (function == u"BottomSum") return u"BottomSum " + argument;
  return {};
}

CString CPelmarisReaderDoc::GetFavoritesButtonText() const {
  return m_State.m_strName.IsEmpty() ? CString(u"Favorites") : u"Favorites: " + m_State.m_strName;
}

// The type is stored first because ShowCurrentView reads it back from the state.
void CPelmarisReaderDoc::OnViewType(int view_type) {
  SetViewType(view_type, true);
  ShowCurrentView();
  UpdateAllViews(nullptr);
}

void CPelmarisReaderDoc::OnSort(int sort) {
  // Choosing the active sort again turns it off. While a top function is set it hides the sort in
  // the query, so the same choice then clears the function and applies the sort.
  if (m_State.m_nSort == sort && m_State.m_strTopFunction.IsEmpty()) {
    SetSortOrder(0);
  } else {
    SetTopFunction(CString(), CString());
    SetSortOrder(sort);
  }
  UpdateAllViews(nullptr);
}

void CPelmarisReaderDoc::OnEmptyCells() {
  SetShowEmptyCells(!GetShowEmptyCells());
  UpdateAllViews(nullptr);
}

// The rank setting is kept in the user's profile and not in the pivot state, so it is not part of
// the history and does not clear the favorite's name.
void CPelmarisReaderDoc::OnShowRank() {
  m_bShowRank = m_bShowRank ? 0 : 1;
  pelmaris::core::WriteProfileInt(u"Settings", u"Rank", m_bShowRank);
  UpdateAllViews(nullptr);
}

void CPelmarisReaderDoc::OnTopPreset(UINT id) {
  if (id == ID_TOP_ALL) {
    SetTopFunction(CString(), CString());
  } else if (const TopPreset* preset = FindPreset(id)) {
    SetTopFunction(preset->function, preset->argument);
  } else {
    // An unknown id changes nothing, so the redraw is skipped.
    return;
  }
  UpdateAllViews(nullptr);
}

void CPelmarisReaderDoc::OnTopMore() {
  // The dialog starts from the current function, or from TopCount 10 if none is set, and edits
  // these local copies, so cancelling leaves the state alone.
  CString function = m_State.m_strTopFunction.IsEmpty() ? CString(u"TopCount") : m_State.m_strTopFunction;
  CString argument = m_State.m_strTopFunction.IsEmpty() ? CString(u"10") : m_State.m_strTopArgument;
  if (!m_services.chooseTopFunction(function, argument)) return;
  SetTopFunction(function, argument);
  UpdateAllViews(nullptr);
}

// At -1 the newest entry is showing, so two entries are enough to go back; at index 0 there is
// nothing earlier.
bool CPelmarisReaderDoc::CanGoPrevious() const {
  return m_History.GetSize() >= 2 && (m_nHistoryIndex == -1 || m_nHistoryIndex >= 1);
}

bool CPelmarisReaderDoc::CanGoNext() const {
  return m_History.GetSize() >= 2 && m_nHistoryIndex != -1 && m_nHistoryIndex < m_History.GetSize() - 1;
}

// Callers must have checked the index. Going forward to the last entry leaves its real index here
// and not -1; PushHistory then finds nothing behind it to discard.
void CPelmarisReaderDoc::ShowHistoryEntry(int index) {
  m_nHistoryIndex = index;
  ApplyState(*m_History.GetAt(index), false);
  ShowCurrentView();
  UpdateAllViews(nullptr);
}

void CPelmarisReaderDoc::OnHistoryPrevious() {
  if (m_History.GetSize() < 2) return;
  // Turns the marker for the newest entry into its real index: with three entries, -1 becomes 2
  // and entry 1 is shown.
  if (m_nHistoryIndex == -1) m_nHistoryIndex = m_History.GetSize() - 1;
  if (m_nHistoryIndex == 0) return;
  ShowHistoryEntry(m_nHistoryIndex - 1);
}

void CPelmarisReaderDoc::OnHistoryNext() {
  if (!CanGoNext()) return;
  ShowHistoryEntry(m_nHistoryIndex + 1);
}

// Gives the enabled and checked state for a command, or no value for an id it does not know.
std::optional<CommandState> CPelmarisReaderDoc::GetCommandState(UINT id) const {
  const CCubeState& state = m_State;
  const bool no_top = state.m_strTopFunction.IsEmpty();
  const bool cube_open = !GetPathName().IsEmpty();
  switch (id) {
    case ID_VIEW_TABLE: return CommandState{true, state.m_nViewType == 1};
    case ID_VIEW_PIE: return CommandState{true, state.m_nViewType == 2};
    case ID_VIEW_COLUMNS: return CommandState{true, state.m_nViewType == 3};
    // A top function overrides the sort in the query, so neither sort button is checked while one
    // is set.
    case ID_SORT_ASC: return CommandState{true, state.m_nSort == 1 && no_top};
    case ID_SORT_DESC: return CommandState{true, state.m_nSort == -1 && no_top};
    case ID_EMPTY_CELLS: return CommandState{state.m_nViewType != 2 && no_top, state.m_bShowEmptyCells != 0};
    case ID_SHOW_RANK: return CommandState{state.m_nViewType == 1, m_bShowRank != 0};
    case ID_TOP_ALL: return CommandState{true, no_top};
    // Checked for a top choice that none of the presets covers: TopCount 25 checks this button,
    // TopCount 10 checks its preset instead.
    case ID_TOP_MORE: {
      bool preset = false;
      for (const TopPreset& each : kTopPresets) {
        preset = preset || (state.m_strTopFunction == each.function && state.m_strTopArgument == each.argument);
      }
      return CommandState{true, !no_top && !preset};
    }
    case ID_FILTER: return CommandState{true, !no_top};
    case ID_HISTORY_PREVIOUS: return CommandState{CanGoPrevious(), 0};
    case ID_HISTORY_NEXT: return CommandState{CanGoNext(), 0};
    case ID_EXPORT_TO_EXCEL:
    case ID_OPEN_CUBE_IN_NEW_WORKBOOK:
    case ID_ADD_TO_FAVORITES:
    case ID_REFRESH_WORKBOOKS: return CommandState{cube_open, 0};
    case ID_ORGANIZE_FAVORITES: return CommandState{CanOrganizeFavorites(), 0};
    case ID_FAVORITES: return CommandState{true, 0};
    case ID_EXPORT_TO_DASHBOARD:
      return CommandState{cube_open && pelmaris::core::FindSiblingProgram(u"dashboard").has_value(), 0};
    default: break;
  }
  if (const TopPreset* preset = FindPreset(id)) {
    return CommandState{true, state.m_strTopFunction == preset->function && state.m_strTopArgument == preset->argument};
  }
  return std::nullopt;
}

void CPelmarisReaderDoc::RegisterCommands() {
  ON_COMMAND(ID_VIEW_TABLE, &CPelmarisReaderDoc::OnViewTable);
  ON_COMMAND(ID_VIEW_PIE, &CPelmarisReaderDoc::OnViewPie);
  ON_COMMAND(ID_VIEW_COLUMNS, &CPelmarisReaderDoc::OnViewColumns);
  ON_COMMAND(ID_SORT_ASC, &CPelmarisReaderDoc::OnSortAscending);
  ON_COMMAND(ID_SORT_DESC, &CPelmarisReaderDoc::OnSortDescending);
  ON_COMMAND(ID_EMPTY_CELLS, &CPelmarisReaderDoc::OnEmptyCells);
  ON_COMMAND(ID_SHOW_RANK, &CPelmarisReaderDoc::OnShowRank);
  ON_COMMAND(ID_TOP_ALL, [this] { OnTopPreset(ID_TOP_ALL); });
  for (const TopPreset& preset : kTopPresets) {
    // The id is copied into a local so that each handler captures its own value.
    const UINT id = preset.id;
    ON_COMMAND(id, [this, id] { OnTopPreset(id); });
  }
  ON_COMMAND(ID_TOP_MORE, &CPelmarisReaderDoc::OnTopMore);
  // The button does nothing by itself; its label and check mark are set by the update rule further
  // down.
  ON_COMMAND(ID_FILTER, [] {});
  ON_COMMAND(ID_HISTORY_PREVIOUS, &CPelmarisReaderDoc::OnHistoryPrevious);
  ON_COMMAND(ID_HISTORY_NEXT, &CPelmarisReaderDoc::OnHistoryNext);
  ON_COMMAND(ID_EXCEL, &CPelmarisReaderDoc::OnExcel);
  ON_COMMAND(ID_EXPORT_TO_EXCEL, &CPelmarisReaderDoc::OnExportToExcel);
  ON_COMMAND(ID_OPEN_CUBE_IN_NEW_WORKBOOK, &CPelmarisReaderDoc::OnOpenCubeInNewWorkbook);
  ON_COMMAND(ID_REFRESH_WORKBOOKS, &CPelmarisReaderDoc::OnRefreshWorkbooks);
  ON_COMMAND(ID_ADD_TO_FAVORITES, &CPelmarisReaderDoc::OnAddToFavorites);
  ON_COMMAND(ID_ORGANIZE_FAVORITES, &CPelmarisReaderDoc::OnOrganizeFavorites);
  ON_COMMAND(ID_FAVORITES, [] {});
  ON_COMMAND_RANGE(ID_FAVORITE_FIRST, ID_FAVORITE_LAST, &CPelmarisReaderDoc::OnApplyFavorite);

  // Update rules: every command above answers from GetCommandState; the Filter button also
  // carries the top label and the Favorites button its name.
  for (UINT id :
       {ID_VIEW_TABLE, ID_VIEW_PIE, ID_VIEW_COLUMNS, ID_SORT_ASC, ID_SORT_DESC, ID_EMPTY_CELLS, ID_SHOW_RANK,
        ID_TOP_ALL, ID_TOP_MORE, ID_HISTORY_PREVIOUS, ID_HISTORY_NEXT, ID_EXPORT_TO_EXCEL, ID_OPEN_CUBE_IN_NEW_WORKBOOK,
        ID_REFRESH_WORKBOOKS, ID_ADD_TO_FAVORITES, ID_ORGANIZE_FAVORITES, ID_FAVORITES, ID_EXPORT_TO_DASHBOARD}) {
    ON_UPDATE_COMMAND_UI(id, UpdateHandler([this, id](CCmdUI& ui) {
                           // The result is used without a test, so every id in the list above
                           // needs a case in GetCommandState; one without a case would dereference
                           // an empty optional.
                           const CommandState state = *GetCommandState(id);
                           ui.Enable(state.enabled);
                           ui.SetCheck(state.checked);
                         }));
  }
  for (const TopPreset& preset : kTopPresets) {
    const UINT id = preset.id;
    ON_UPDATE_COMMAND_UI(id, UpdateHandler([this, id](CCmdUI& ui) { ui.SetCheck(GetCommandState(id)->checked); }));
  }
  ON_UPDATE_COMMAND_UI(ID_FILTER, UpdateHandler([this](CCmdUI& ui) {
                         ui.SetText(GetFilterLabel());
                         ui.SetCheck(GetCommandState(ID_FILTER)->checked);
                         // The text of the Favorites button goes through the services and not
                         // through a command's own update, so it is refreshed along with the
                         // Filter button.
                         m_services.setFavoritesButtonText(GetFavoritesButtonText());
                       }));
  // Checks the current favorite and never unchecks (the drop-down is rebuilt each time it opens).
  ON_UPDATE_COMMAND_UI_RANGE(ID_FAVORITE_FIRST, ID_FAVORITE_LAST, UpdateHandler([this](CCmdUI& ui) {
                               if (static_cast<int>(ui.m_nID) == m_nCurrentFavoriteCommand) ui.SetCheck(1);
                             }));
}

/*
 * Lays out the main window and connects its commands: a ribbon on top, below it the project tree,
 * and beside the tree the table diagram above the contents. The constructor creates the panes,
 * then the ribbon, then the sizer that holds both, and last the accelerators, command handlers and
 * callbacks, since each step uses pointers made by earlier ones. Ribbon, menus and accelerators
 * share command ids, so one handler serves them all. The document and the views reach back through
 * function members set here. Pane sizes and the contents setting are read from the profile at the
 * start and written back on closing.
 */
#include "designer/shell/ui/MainFrame.h"

#include <wx/sizer.h>
#include <wx/utils.h>

#include "designer/cube_build/BuildCommand.h"
#include "designer/cube_build/Launchers.h"
#include "designer/shell/QueriesMenu.h"
#include "designer/shell/ShellIds.h"
#include "designer/shell/ShellStrings.h"
#include "platform/core/profile.h"
#include "platform/ui/default_frame_rect.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/open_help_page.h"
#include "platform/ui/window_placement.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::RibbonButtonKind;
using pelmaris::ui::RibbonButtonSpec;
using pelmaris::ui::RibbonImage;
using pelmaris::ui::RibbonPanelSpec;
using pelmaris::ui::ToWx;

namespace {

constexpr const char16_t* kSizeSection = u"Size";
constexpr const char16_t* kSettingsSection = u"Settings";
// The three kUnhandled ids are used in the accelerator table and get no ON_COMMAND in the
// constructor.
constexpr UINT kUnhandledProperties = 32901;
constexpr UINT kUnhandledHelpIndex = 32851;
constexpr UINT kUnhandledPrint = 33111;
constexpr int kRecentPlaceholder = 33136;

// One place for the section and entry names, so that loading and saving address the same stored
// placement.
pelmaris::ui::WindowPlacement MainWindowPlacement() { return {kSizeSection, u"MainWindow"}; }

// A stored size that does not fit the room it divides gives the default.
int ProfileSize(const char16_t* entry, int room, double default_share) {
  // For a client width of 1000 and a share of 0.3 the fallback is 300. A stored 250 is used as it
  // is; a stored 0 or 1200 gives 300, since the pane has to leave room for its neighbour.
  const int fallback = static_cast<int>(room * default_share);
  const int stored = pelmaris::core::GetProfileInt(kSizeSection, entry, fallback);
  return stored > 0 && stored < room ? stored : fallback;
}

int LeftColumnWidth(const wxSize& client) { return ProfileSize(u"LeftColumnWidth", client.x, 0.3); }
int TableRowHeight(const wxSize& client) { return ProfileSize(u"TableRowHeight", client.y, 0.4); }

// The id also selects the description text, so a button's help comes from CommandDescription and
// is not repeated at each call.
RibbonButtonSpec Button(const wxString& label, UINT id, const wxArtID& art) {
  return pelmaris::ui::MakeRibbonButton(label, static_cast<int>(id), RibbonImage{art, {}}, ToWx(CommandDescription(id)));
}

void BuildCurrentQueryMenu(wxMenu& menu) {
  pelmaris::ui::AppendCommand(menu, ID_ADD_MORE_TABLES, "Add more tables...");
  pelmaris::ui::AppendCommand(menu, ID_ADD_MORE_FILES, "Add more files...");
  menu.AppendSeparator();
  pelmaris::ui::AppendCommand(menu, ID_DATABASE_PROPERTIES, "Database properties...");
  pelmaris::ui::AppendCommand(menu, ID_REFRESH_TABLE_DEFINITIONS, "Refresh table definitions...");
  pelmaris::ui::AppendCommand(menu, ID_RENAME_TABLES, "Rename tables...");
}

void BuildHelpMenu(wxMenu& menu) {
  pelmaris::ui::AppendCommand(menu, ID_HELP_ONLINE, "Help Online");
  pelmaris::ui::AppendCommand(menu, ID_TECHNICAL_SUPPORT, "Technical Support");
  menu.AppendSeparator();
  pelmaris::ui::AppendCommand(menu, ID_APP_ABOUT, "About...");
}

}  // namespace

CMainFrame::CMainFrame(CTarnwickDoc& doc)
    : CFrameWndEx("Pelmaris Writer", MainWindowPlacement().LoadOr(pelmaris::ui::DefaultFrameRect())),
      m_doc(doc),
      m_btnRecent("Recent Projects", kRecentButton, RibbonImage{wxART_FILE_OPEN, {}}, kRecentPlaceholder, "Recent Projects") {
  // Only a stored 1 enables the contents, and a missing entry counts as 1. Read before
  // OnCreateClient, which passes the flag on to the contents view.
  m_bContentsEnabled = pelmaris::core::GetProfileInt(kSettingsSection, u"ViewContents", 1) == 1;
  SetDocument(&doc);
  OnCreateClient();
  BuildRibbon();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_wndRibbonBar, 0, wxEXPAND);
  sizer->Add(m_wndSplitter, 1, wxEXPAND);
  SetSizer(sizer);
  // Without a stored placement the default frame may be too narrow for the ribbon. Layout() comes
  // first so that the ribbon has been given its place before the frame is widened; a stored size
  // is left as the user had it.
  if (!MainWindowPlacement().Load()) {
    Layout();
    pelmaris::ui::WidenToShow(*this, *m_wndRibbonBar);
  }
  ApplyContentsSetting();

  // Copy, cut, paste and undo each have two key combinations with one id, so a change to such a
  // command needs no change here.
  SetAccelerators({{0, WXK_F7, ID_BUILD_CUBE},
                   {wxMOD_CONTROL, 'C', ID_EDIT_COPY},
                   {wxMOD_CONTROL, WXK_INSERT, ID_EDIT_COPY},
                   {wxMOD_SHIFT, WXK_DELETE, ID_EDIT_CUT},
                   {wxMOD_CONTROL, 'X', ID_EDIT_CUT},
                   {wxMOD_CONTROL, 'V', ID_EDIT_PASTE},
                   {wxMOD_SHIFT, WXK_INSERT, ID_EDIT_PASTE},
                   {wxMOD_ALT, WXK_BACK, ID_EDIT_UNDO},
                   {wxMOD_CONTROL, 'Z', ID_EDIT_UNDO},
                   {0, WXK_TAB, ID_SELECT_NEXT_TABLE},
                   {wxMOD_CONTROL, 'N', ID_FILE_NEW},
                   {wxMOD_CONTROL, 'O', ID_FILE_OPEN},
                   {wxMOD_CONTROL, 'S', ID_FILE_SAVE},
                   {wxMOD_CONTROL, WXK_F1, kUnhandledHelpIndex},
                   {0, WXK_F6, ID_NEXT_PANE},
                   {wxMOD_SHIFT, WXK_F6, ID_PREV_PANE},
                   {wxMOD_CONTROL, WXK_F2, kUnhandledProperties},
                   {wxMOD_CONTROL, 'P', kUnhandledPrint}});

  // Both id ranges go to the same pair of handlers, which pass the id on to tell which query is
  // meant. A range added to one of the two kinds of map belongs in the other as well.
  ON_COMMAND_RANGE(ID_SELECT_QUERY_FIRST, ID_SELECT_QUERY_LAST, &CMainFrame::OnSelectQuery);
  ON_COMMAND_RANGE(ID_SELECT_MORE_QUERIES_FIRST, ID_SELECT_MORE_QUERIES_LAST, &CMainFrame::OnSelectQuery);
  ON_UPDATE_COMMAND_UI_RANGE(ID_SELECT_QUERY_FIRST, ID_SELECT_QUERY_LAST, &CMainFrame::OnUpdateSelectQuery);
  ON_UPDATE_COMMAND_UI_RANGE(ID_SELECT_MORE_QUERIES_FIRST, ID_SELECT_MORE_QUERIES_LAST, &CMainFrame::OnUpdateSelectQuery);
  // This id has no ON_COMMAND here; enabling it explicitly keeps the button usable for its
  // drop-down menu.
  ON_UPDATE_COMMAND_UI(ID_CURRENT_QUERY, [](CCmdUI& cmd_ui) { cmd_ui.Enable(true); });
  ON_COMMAND(ID_NEXT_PANE, [this] { CyclePane(1); });
  ON_COMMAND(ID_PREV_PANE, [this] { CyclePane(-1); });
  ON_COMMAND(ID_HELP_ONLINE, &CMainFrame::OnHelpOnline);
  ON_COMMAND(ID_BUILD_CUBE, &CMainFrame::OnBuildCube);
  ON_COMMAND(ID_LAUNCH_READER, [this] { OnLaunchBrowser(m_doc); });
  ON_COMMAND(ID_LAUNCH_DASHBOARD, [] { OnLaunchDashboard(); });
  ON_COMMAND(ID_LAUNCH_TASKS, [] { OnLaunchTaskProgram(); });

  // The callbacks capture this. The document is only referred to and can outlive the frame, which
  // is why the destructor clears its callback; the views are child windows of the frame.
  m_doc.m_fnUpdateCurrentQueryButton = [this] { UpdateCurrentQueryButton(); };
  m_pContentsView->m_fnShowDiagramPane = [this](bool show) { show ? ShowDiagramPane() : HideDiagramPane(); };
  m_pTableView->m_fnShowDiagramPane = [this](bool show) { show ? ShowDiagramPane() : HideDiagramPane(); };
  m_pContentsView->GetPane().SetLoadedHandler([this] { m_probe.MarkLoaded(); });
}

CMainFrame::~CMainFrame() { m_doc.m_fnUpdateCurrentQueryButton = nullptr; }

// The sizes are shares of the client area as it is before the ribbon takes its row.
void CMainFrame::OnCreateClient() {
  const wxSize client = GetClientSize();
  const int column_width = LeftColumnWidth(client);
  const int row_height = TableRowHeight(client);
  // A splitter must exist before its panes, as it is their parent window. The inner splitter is
  // itself the right pane of the outer one, so hiding the diagram or the contents does not touch
  // the tree.
  m_wndSplitter = new CMySplitterWndEx(this, column_width);
  m_pProjectView = new CProjectView(m_wndSplitter, &m_doc);
  m_wndInnerSplitter = new CMySplitterWndEx(m_wndSplitter, row_height);
  m_pTableView = new CTableView(m_wndInnerSplitter, &m_doc);
  m_pContentsView = new CContentsView(m_wndInnerSplitter, &m_doc);
  // Told before the splitters are split, so the view knows the setting before it is first laid
  // out.
  m_pContentsView->SetContentsEnabled(m_bContentsEnabled);
  m_wndSplitter->SplitVertically(m_pProjectView, m_wndInnerSplitter, column_width);
  m_wndInnerSplitter->SplitHorizontally(m_pTableView, m_pContentsView, row_height);
  // Bound last, because OnSize uses both splitters and a size event must not reach it before they
  // exist.
  Bind(wxEVT_SIZE, &CMainFrame::OnSize, this);
}

// The window manager sizes the window again after the first layout; until the user sets a
// pane's size, it is worked out from each client area the window gets.
void CMainFrame::OnSize(wxSizeEvent& event) {
  // Skipped so that the frame's own handling of the event, which lays out the sizer, still takes
  // place.
  event.Skip();
  const wxSize client = GetClientSize();
  // With nothing stored, a client width going from 1000 to 1400 moves the column from 300 to 420.
  // A stored width of 350 stays 350 at both. Once the user has chosen a size, it is no longer
  // worked out here.
  if (!m_wndSplitter->IsSizeChosen()) m_wndSplitter->KeepSize(LeftColumnWidth(client));
  if (!m_wndInnerSplitter->IsSizeChosen()) m_wndInnerSplitter->KeepSize(TableRowHeight(client));
}

// A row shown again keeps the height it is shown with; before the window is on screen the
// stored or default height stays.
void CMainFrame::ShowInnerPane(bool top) {
  CMySplitterWndEx& splitter = *m_wndInnerSplitter;
  // Asked before the pane is shown, since afterwards the answer would be false in either case and
  // the height would not be kept.
  const bool hidden = top ? splitter.IsTopHidden() : splitter.IsBottomHidden();
  top ? splitter.ShowTopPane() : splitter.ShowBottomPane();
  if (hidden && splitter.IsShownOnScreen()) splitter.ChooseSize(splitter.GetSashPosition());
}

void CMainFrame::BuildRibbon() {
  m_wndRibbonBar = new pelmaris::ui::CMFCRibbonBar1(this);
  const std::vector<RibbonPanelSpec> panels = {
      {"File",
       {Button("&New", ID_FILE_NEW, wxART_NEW), Button("&Open...", ID_FILE_OPEN, wxART_FILE_OPEN),
        m_btnRecent.ToSpec("Opens a recently used project"), Button("&Save", ID_FILE_SAVE, wxART_FILE_SAVE),
        Button("Save &As", ID_FILE_SAVE_AS, wxART_FILE_SAVE_AS)}},
      {"Cube",
       {Button("New Dimension", ID_NEW_DIMENSION, wxART_NEW_DIR), Button("New Level", ID_NEW_LEVEL, wxART_GO_DOWN),
        Button("New Measure", ID_NEW_MEASURE, wxART_ADD_BOOKMARK),
        Button("New Calculated Member", ID_NEW_CALCULATED_MEMBER, wxART_PLUS), pelmaris::ui::MakeRibbonSeparator(),
        Button("Build Cube", ID_BUILD_CUBE, wxART_EXECUTABLE_FILE),
        Button("Scheduled task", ID_SCHEDULE_REBUILD, wxART_GOTO_LAST)}},
      {"Query",
       {pelmaris::ui::MakeDropDown(Button("Current Query", ID_CURRENT_QUERY, wxART_REPORT_VIEW), BuildCurrentQueryMenu),
        Button("New Relation", ID_NEW_RELATIONSHIP, wxART_GO_FORWARD),
        Button("Filter", ID_FILTER_CRITERIA_MANAGER, wxART_FIND), pelmaris::ui::MakeRibbonSeparator(),
        pelmaris::ui::MakeDropDown(Button("Queries", kQueriesButton, wxART_LIST_VIEW),
                 [this](wxMenu& menu) {
                   // The builder reads the document when it runs, so the entries follow the
                   // queries that exist at that moment.
                   for (const CQueriesMenuItem& item : BuildQueriesMenu(m_doc)) {
                     // An id of 0 stands for a separator, so no command in this menu may use it.
                     if (item.id == 0) {
                       menu.AppendSeparator();
                     } else {
                       // Only the queries carry a check; the commands below them are plain.
                       const wxItemKind kind = QueryIndexFromMenuId(item.id) ? wxITEM_CHECK : wxITEM_NORMAL;
                       pelmaris::ui::AppendCommand(menu, item.id, ToWx(item.text), kind);
                     }
                   }
                 })}},
      {"Tools",
       {Button("Reader", ID_LAUNCH_READER, wxART_FIND_AND_REPLACE), Button("Dashboard", ID_LAUNCH_DASHBOARD, wxART_TIP),
        Button("Tasks", ID_LAUNCH_TASKS, wxART_EXECUTABLE_FILE),
        Button("Scheduled Tasks", ID_OPEN_SCHEDULED_TASKS, wxART_FOLDER_OPEN)}},
      {"Help", {pelmaris::ui::MakeDropDown(Button("Help", ID_HELP_ONLINE, wxART_HELP), BuildHelpMenu)}},
  };
  m_wndRibbonBar->Build(panels);
  // Room for a query's name of some fifteen letters, in one word or several, so that it shows
  // whole and no button moves when another query becomes current; a longer one is shortened
  // and its tooltip shows it whole.
  m_wndRibbonBar->KeepRoomFor(ID_CURRENT_QUERY, "StoreSalesByDay");
}

void CMainFrame::ApplyContentsSetting() {
  if (m_bContentsEnabled) {
    ShowContentsPane();
    return;
  }
  HideContentsPane();
}

void CMainFrame::InitialUpdateFrame(bool make_visible) {
  // The base class goes first, because it may show the window; IsShown() is asked afterwards, so
  // that the probe is marked only for a window that is really shown.
  CFrameWndEx::InitialUpdateFrame(make_visible);
  if (IsShown()) m_probe.MarkShown();
  UpdateCurrentQueryButton();
  ActivatePane(kTreePane);
}

void CMainFrame::ActivatePane(int kind) {
  // The tree is the default, so a kind that is neither the diagram nor the contents activates it.
  pelmaris::ui::ViewCore* view = m_pProjectView;
  if (kind == kDiagramPane) view = m_pTableView;
  if (kind == kContentsPane) view = m_pContentsView;
  // A hidden pane cannot take the focus; the active view then stays as it is.
  if (!view->GetWindow().IsShownOnScreen()) return;
  SetActiveView(view);
  if (kind == kContentsPane) {
    // The contents are shown by a web view inside the pane, and the keyboard focus has to go to
    // that inner window.
    m_pContentsView->GetPane().GetWebView()->SetFocus();
  } else {
    view->GetWindow().SetFocus();
  }
}

int CMainFrame::ActivePaneKind() const {
  // Any other active view, or none at all, counts as the tree, which gives CyclePane a valid place
  // to start from.
  if (GetActiveView() == m_pTableView) return kDiagramPane;
  if (GetActiveView() == m_pContentsView) return kContentsPane;
  return kTreePane;
}

// Tree, diagram, contents and round again; hidden panes are passed over.
void CMainFrame::CyclePane(int step) {
  int kind = ActivePaneKind();
  // Three steps lead back to the starting pane, so the loop ends even if no pane is visible;
  // ActivatePane then returns without doing anything.
  for (int tries = 0; tries < 3; ++tries) {
    // Works on the kinds 1 to 3. From 3 a step of 1 gives (3 - 1 + 1 + 3) % 3 + 1 = 1, and from 1
    // a step of -1 gives (1 - 1 - 1 + 3) % 3 + 1 = 3. The added 3 keeps the left side from going
    // negative, where % would give a negative result.
    kind = (kind - 1 + step + 3) % 3 + 1;
    const wxWindow* view = kind == kTreePane     ? static_cast<wxWindow*>(m_pProjectView)
                           : kind == kDiagramPane ? static_cast<wxWindow*>(m_pTableView)
                                                  : static_cast<wxWindow*>(m_pContentsView);
    if (view->IsShownOnScreen()) break;
  }
  ActivatePane(kind);
}

void CMainFrame::UpdateCurrentQueryButton() {
  const CQuery* query = m_doc.GetCurrentQuery();
  // Without a current query the button keeps its last text.
  if (!m_wndRibbonBar || !query) return;
  m_wndRibbonBar->SetButtonText(ID_CURRENT_QUERY, ToWx(query->m_strName));
}

void CMainFrame::OnSelectQuery(UINT id) { SelectQuery(m_doc, id, this); }

void CMainFrame::OnUpdateSelectQuery(CCmdUI* cmd_ui) { UpdateSelectQuery(m_doc, *cmd_ui); }

// A setting may name another address; without one, the help page shipped with the programs.
void CMainFrame::OnHelpOnline() {
  const CString address = pelmaris::core::GetProfileString(kSettingsSection, u"HelpAddress");
  pelmaris::ui::OpenHelpPage(address);
}

// The leading :: picks the free function, which this member's name would otherwise hide. The
// tree's validation is handed over as a callback, so the build command decides when it runs.
void CMainFrame::OnBuildCube() { ::OnBuildCube(m_doc, [this] { m_pProjectView->ValidateBeforeBuild(); }); }

void CMainFrame::SavePlacement() const {
  // If the placement is not saved, the pane sizes are not written either, and the earlier stored
  // values stay together.
  if (!MainWindowPlacement().Save(*this)) return;
  pelmaris::core::WriteProfileInt(kSizeSection, u"LeftColumnWidth", m_wndSplitter->GetSashPosition());
  // With the contents switched off, the sash says nothing about the height of the table row, so
  // only the setting is written and the stored height is kept for when they are switched on again.
  if (!m_bContentsEnabled) {
    pelmaris::core::WriteProfileInt(kSettingsSection, u"ViewContents", 0);
    return;
  }
  pelmaris::core::WriteProfileInt(kSettingsSection, u"ViewContents", 1);
  // With the diagram hidden there is no row to measure; the stored height stays.
  if (m_wndInnerSplitter->IsSplit()) {
    pelmaris::core::WriteProfileInt(kSizeSection, u"TableRowHeight", m_wndInnerSplitter->GetSashPosition());
  }
}

bool CMainFrame::OnCloseFrame() {
  // Saved while the window and its splitters still exist and can be measured. This happens even if
  // the close is then refused, which just stores the present layout.
  SavePlacement();
  if (!CFrameWndEx::OnCloseFrame()) return false;
  // Reached only once the base class has agreed to close; after a refusal the document must still
  // count as modified.
  m_doc.SetModifiedFlag(false);
  return true;
}

#include "browser/views/ui/MainFrame.h"

#include <algorithm>
#include <filesystem>

#include <wx/sizer.h>

#include "browser/document/CommandIds.h"
#include "browser/document/CubeFavorites.h"
#include "browser/document/QueryWorker.h"
#include "browser/views/DashboardHandOver.h"
#include "browser/views/ui/ReportClipboard.h"
#include "browser/views/ui/RibbonIcons.h"
#include "platform/core/ui_services.h"
#include "platform/ui/default_frame_rect.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/window_placement.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::AppendCommand;
using pelmaris::ui::RibbonButtonKind;
using pelmaris::ui::RibbonButtonSpec;
using pelmaris::ui::RibbonPanelSpec;
using pelmaris::ui::ToWx;

namespace {

constexpr int kRecentPlaceholder = 57616;
// While the window takes its first sizes the splitter is a few pixels wide: a pane given less
// than its scroll bars' least makes GTK complain (at every start, before this least).
constexpr int kLeastPaneSize = 100;
// A shown window that nothing activates (no window manager, or focus kept by another program)
// still gets its messages.
constexpr int kTellUnactivatedAfterMs = 2000;

pelmaris::ui::WindowPlacement MainWindowPlacement() { return {u"Size", u"MainWindow"}; }

RibbonButtonSpec Button(const wxString& label, UINT id, int image, const wxString& help) {
  return pelmaris::ui::MakeRibbonButton(label, static_cast<int>(id), RibbonIcon(image), help);
}

void BuildFilterMenu(wxMenu& menu) {
  AppendCommand(menu, ID_TOP_ALL, "All", wxITEM_CHECK);
  menu.AppendSeparator();
  AppendCommand(menu, ID_TOP_10, "Top 10", wxITEM_CHECK);
  AppendCommand(menu, ID_TOP_50, "Top 50", wxITEM_CHECK);
  AppendCommand(menu, ID_TOP_80_PERCENT, "Top 80%", wxITEM_CHECK);
  menu.AppendSeparator();
  AppendCommand(menu, ID_BOTTOM_10, "Bottom 10", wxITEM_CHECK);
  AppendCommand(menu, ID_BOTTOM_50, "Bottom 50", wxITEM_CHECK);
  AppendCommand(menu, ID_BOTTOM_20_PERCENT, "Bottom 20%", wxITEM_CHECK);
  menu.AppendSeparator();
  AppendCommand(menu, ID_TOP_MORE, "More...", wxITEM_CHECK);
}

void BuildExcelMenu(wxMenu& menu) {
  AppendCommand(menu, ID_OPEN_CUBE_IN_NEW_WORKBOOK, "Open cube in new workbook");
  AppendCommand(menu, ID_REFRESH_WORKBOOKS, "Refresh workbooks...");
  menu.AppendSeparator();
  AppendCommand(menu, ID_EXPORT_TO_EXCEL, "Export to Excel");
}

}  // namespace

CMainFrame::CMainFrame(CPelmarisReaderDoc& doc)
    : CFrameWndEx("Pelmaris Reader", MainWindowPlacement().LoadOr(pelmaris::ui::DefaultFrameRect())),
      m_doc(doc),
      m_btnRecent("Recent Cubes", ID_FILE_OPEN, RibbonIcon(1), kRecentPlaceholder, "Recent File") {
  SetDocument(&doc);
  OnCreateClient();
  BuildRibbon();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_wndRibbonBar, 0, wxEXPAND);
  sizer->Add(m_wndSplitter, 1, wxEXPAND);
  SetSizer(sizer);

  SetAccelerators({{wxMOD_CONTROL, 'O', ID_FILE_OPEN},
                   {0, WXK_BACK, ID_HISTORY_PREVIOUS},
                   {wxMOD_SHIFT, WXK_BACK, ID_HISTORY_NEXT},
                   {0, WXK_F6, ID_NEXT_PANE},
                   {wxMOD_SHIFT, WXK_F6, ID_PREV_PANE}});
  ON_COMMAND(ID_NEXT_PANE, [this] { CyclePane(); });
  ON_COMMAND(ID_PREV_PANE, [this] { CyclePane(); });
  ON_COMMAND(ID_EXPORT_TO_DASHBOARD, &CMainFrame::OnExportToDashboard);

  m_pProjectView->GetPane().SetLoadedHandler([this] { m_probe.MarkLoaded(); });
  DragAcceptFiles(true);
  Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    event.Skip();
    if (event.GetActive() && !m_PendingMessages.empty()) CallAfter(&CMainFrame::TellPending);
  });
  m_TellTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { pelmaris::ui::RunGuarded([this] { TellPending(); }); });
}

// A dropped cube opens as the File menu would open it; other files are passed over.
void CMainFrame::OnDropFiles(wxDropFilesEvent& event) {
  if (IsWaitingForWorker()) return;
  for (int file_idx = 0; file_idx < event.GetNumberOfFiles(); ++file_idx) {
    const wxString path = event.GetFiles()[file_idx];
    if (!path.Lower().EndsWith(".cub")) continue;
    pelmaris::ui::RunGuarded([&] { pelmaris::ui::CWinAppEx::Get()->OpenDocumentFile(CString(path.utf8_string())); });
    return;
  }
}

CMainFrame::~CMainFrame() {
  m_pProjectView->GetPane().SetLoadedHandler(nullptr);
}

// The field list starts 250 px wide on the right and keeps its width: the result side takes
// every change of the window's width.
void CMainFrame::OnCreateClient() {
  m_wndSplitter = new pelmaris::ui::KeptPaneSplitter(this, pelmaris::ui::KeptPaneSplitter::Pane::kSecond, kFieldListWidth);
  m_pResultArea = new wxPanel(m_wndSplitter);
  auto* result_sizer = new wxBoxSizer(wxVERTICAL);
  m_resultViews = MakeResultViews(m_pResultArea, m_doc);
  for (const ResultView& view : m_resultViews) {
    result_sizer->Add(view.window, 1, wxEXPAND);
    view.window->Hide();
  }
  m_pResultArea->SetSizer(result_sizer);
  m_pProjectView = new CProjectView(m_wndSplitter, &m_doc);
  m_wndSplitter->SetMinimumPaneSize(kLeastPaneSize);
  // A negative position is the right pane's width and the sash's together.
  m_wndSplitter->SplitVertically(m_pResultArea, m_pProjectView, -(kFieldListWidth + m_wndSplitter->GetSashSize()));
}

void CMainFrame::BuildRibbon() {
  m_wndRibbonBar = new pelmaris::ui::CMFCRibbonBar1(this);
  const std::vector<RibbonPanelSpec> panels = {
      {"File", {Button("&Open...", ID_FILE_OPEN, 0, "Open an existing document"), m_btnRecent.ToSpec("Open an existing document")}},
      {"Navigation",
       {Button("&Previous", ID_HISTORY_PREVIOUS, 2, "Previous"), Button("&Next", ID_HISTORY_NEXT, 3, "Next")}},
      {"Chart",
       {Button("&Table", ID_VIEW_TABLE, 4, "Grid View"), Button("&Columns", ID_VIEW_COLUMNS, 5, "Bar View"),
        Button("&Pie", ID_VIEW_PIE, 6, "Pie View")}},
      {"Filter",
       {pelmaris::ui::MakeDropDown(Button("&Filter", ID_FILTER, 7, "Filter"), BuildFilterMenu),
        Button("&Asc", ID_SORT_ASC, 8, "Sort in Ascending Order"), Button("&Desc", ID_SORT_DESC, 9, "Sort in Descending Order"),
        Button("&Empty Cells", ID_EMPTY_CELLS, 10, "Displays or Hides Empty cells"),
        Button("&Show Rank", ID_SHOW_RANK, 12, "Displays or Hides rank")}},
      {"Other",
       {pelmaris::ui::MakeDropDown(Button("&Favorites", ID_FAVORITES, 13, "Favorites reports"), [this](wxMenu& menu) { BuildFavoritesMenu(menu); }),
        pelmaris::ui::MakeDropDown(Button("&Excel", ID_EXCEL, 14, wxString()), BuildExcelMenu),
        Button("Export To Dashboard", ID_EXPORT_TO_DASHBOARD, 15, wxString())}},
  };
  m_wndRibbonBar->Build(panels);
  m_wndRibbonBar->KeepRoomFor(ID_FILTER, "Bottom 20%");
  // Room for a favorite's name of a few words, so that the buttons never move when it shows;
  // a longer one is shortened and its tooltip shows it whole.
  m_wndRibbonBar->KeepRoomFor(ID_FAVORITES, "Favorites: Store sales of every quarter");
}

// Rebuilt on every opening: the favorites file is read each time.
void CMainFrame::BuildFavoritesMenu(wxMenu& menu) {
  m_doc.m_nCurrentFavoriteCommand = -1;
  AppendCommand(menu, ID_ADD_TO_FAVORITES, "Add To Favorites...");
  AppendCommand(menu, ID_ORGANIZE_FAVORITES, "Organize Favorites...");
  const CString path = m_doc.GetFavoritesPath();
  std::error_code error;
  if (path.IsEmpty() || !std::filesystem::exists(std::filesystem::path(path.ToUtf8()), error)) return;
  CCubeFavorites favorites;
  favorites.Load(path);
  if (favorites.m_States.GetSize() == 0) return;
  menu.AppendSeparator();
  for (int state_idx = 0; state_idx < favorites.m_States.GetSize(); ++state_idx) {
    const CCubeState& state = *favorites.m_States.GetAt(state_idx);
    const UINT id = ID_FAVORITE_FIRST + static_cast<UINT>(state_idx);
    wxString text = pelmaris::ui::EscapeMenuText(ToWx(state.m_strName));
    // GTK shows only key names after a tab, so the mark follows the name.
    if (state.m_bDefault) text += "   [Default]";
    AppendCommand(menu, id, text, wxITEM_CHECK);
    if (state.m_strName == m_doc.GetStateName()) m_doc.m_nCurrentFavoriteCommand = static_cast<int>(id);
  }
}

void CMainFrame::ShowView(int view_type) {
  const auto found = std::find_if(m_resultViews.begin(), m_resultViews.end(),
                                  [view_type](const ResultView& view) { return view.view_type == view_type; });
  if (found == m_resultViews.end() || view_type == m_nShownViewType) return;
  for (const ResultView& view : m_resultViews) view.window->Show(view.view_type == view_type);
  m_nShownViewType = view_type;
  m_pResultArea->Layout();
}

wxWindow* CMainFrame::GetResultView(int view_type) const {
  for (const ResultView& view : m_resultViews) {
    if (view.view_type == view_type) return view.window;
  }
  return nullptr;
}

void CMainFrame::SetFavoritesButtonText(const CString& text) {
  if (m_wndRibbonBar->GetButtonText(ID_FAVORITES) != ToWx(text)) m_wndRibbonBar->SetButtonText(ID_FAVORITES, ToWx(text));
}

void CMainFrame::SetFilterButtonText(const CString& text) {
  if (m_wndRibbonBar->GetButtonText(ID_FILTER) != ToWx(text)) m_wndRibbonBar->SetButtonText(ID_FILTER, ToWx(text));
}

void CMainFrame::InitialUpdateFrame(bool make_visible) {
  m_doc.ShowCurrentView();
  CFrameWndEx::InitialUpdateFrame(make_visible);
  if (!IsShown()) return;
  m_probe.MarkShown();
  if (!m_PendingMessages.empty()) m_TellTimer.StartOnce(kTellUnactivatedAfterMs);
}

void CMainFrame::TellWhenShown(const CString& text) {
  m_PendingMessages.push_back(text);
  if (IsActive()) {
    CallAfter(&CMainFrame::TellPending);
  } else if (IsShown()) {
    m_TellTimer.StartOnce(kTellUnactivatedAfterMs);
  }
}

void CMainFrame::TellPending() {
  m_TellTimer.Stop();
  std::vector<CString> messages;
  messages.swap(m_PendingMessages);
  for (const CString& text : messages) AfxMessageBox(text);
}

// The result view and the field list take the focus in turn.
void CMainFrame::CyclePane() {
  wxWindow* result = GetResultView(m_nShownViewType);
  const bool in_field_list = GetActiveView() == m_pProjectView;
  wxWindow* next = in_field_list ? result : m_pProjectView;
  auto* view = dynamic_cast<pelmaris::ui::ViewCore*>(next);
  if (!view) return;
  SetActiveView(view);
  next->SetFocus();
}

void CMainFrame::OnExportToDashboard() {
  ExportToDashboard([this] { return CopyReportToClipboard(m_doc); });
}

// A window closed while maximised or minimised keeps the stored placement.
// The views are inside their refresh while work runs on a worker: the window stays till it ends.
bool CMainFrame::OnCloseFrame() {
  if (IsWaitingForWorker()) return false;
  MainWindowPlacement().Save(*this);
  return CFrameWndEx::OnCloseFrame();
}

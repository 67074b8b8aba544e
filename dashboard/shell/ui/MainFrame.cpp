/*
 * Assembles the dashboard's main window: the ribbon on top, and below it a splitter with the
 * dashboard view and the report view. Ribbon buttons carry command ids, and RegisterCommands ties
 * ids to handlers, many of which pass the frame's document to a free function. The constructor
 * depends on its order, as the views must exist before the sizer and the load handler use them.
 * Work arriving from a file drop or from the hand-over socket is queued with CallAfter and runs
 * later on the window's thread.
 */
#include "dashboard/shell/ui/MainFrame.h"

#include <wx/mstream.h>
#include <wx/sizer.h>

#include "dashboard/engine/TaskRequest.h"
#include "dashboard/resources/DashboardStrings.h"
#include "dashboard/shell/DashboardAppState.h"
#include "dashboard/shell/DocumentCommands.h"
#include "dashboard/shell/DocumentDialogCommands.h"
#include "dashboard/shell/PublishCommands.h"
#include "dashboard/shell/ui/DashboardApp.h"
#include "dashboard_resources_resources.h"
#include "platform/core/ui_services.h"
#include "platform/ui/default_frame_rect.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/open_help_page.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/wx_text.h"

#ifndef PELMARIS_DASHBOARD_HELP_ADDRESS
#define PELMARIS_DASHBOARD_HELP_ADDRESS ""
#endif

using pelmaris::ui::RibbonButtonSpec;
using pelmaris::ui::RibbonImage;
using pelmaris::ui::RibbonPanelSpec;
using pelmaris::ui::ToWx;

namespace {

constexpr const char* kAppTitle = "Pelmaris Dashboard";
constexpr int kRecentPlaceholder = 33033;
constexpr int kStylePlaceholder = 33031;

// Bitmap 110 holds the 16x16 images and 111 the 32x32 ones, one file per image index.
RibbonImage RibbonIcon(int index) {
  // The lambda keeps its own copy of index, because it can be called after RibbonIcon has
  // returned. Index 3 at size 16 reads "ribbon110_03.png"; at size 24 it reads "ribbon111_03.png"
  // and scales that image to 24x24.
  return RibbonImage{{}, [index](int size) {
                       const std::string name = wxString::Format("ribbon%d_%02d.png", size <= 16 ? 110 : 111, index).ToStdString();
                       const std::span<const unsigned char> bytes = dashboard_resources::Find(name);
                       wxMemoryInputStream stream(bytes.data(), bytes.size());
                       wxImage image(stream, wxBITMAP_TYPE_PNG);
                       // An image that cannot be decoded still yields a bitmap of the asked size,
                       // so the button keeps its layout.
                       if (!image.IsOk()) return wxBitmap(size, size);
                       return wxBitmap(image.Scale(size, size, wxIMAGE_QUALITY_HIGH));
                     }};
}

// The string table's description of a command, without its tooltip title.
CString CommandDescription(UINT id) {
  const CString text = LoadDashboardString(id);
  // "Open a file\nOpen" gives "Open a file"; a text without a line break is used whole.
  const int line_break = text.Find(u'\n');
  return line_break < 0 ? text : text.Left(line_break);
}

RibbonButtonSpec Button(const char* label, UINT id, int image) {
  return pelmaris::ui::MakeRibbonButton(label, static_cast<int>(id), RibbonIcon(image), ToWx(CommandDescription(id)));
}

void BuildMoreMenu(wxMenu& menu) {
  pelmaris::ui::AppendCommand(menu, ID_LAUNCH_DESIGNER, "Pelmaris Writer...");
  pelmaris::ui::AppendCommand(menu, ID_LAUNCH_TASK_PROGRAM, "Pelmaris Tasks...");
  menu.AppendSeparator();
  pelmaris::ui::AppendCommand(menu, ID_HELP, "Help...");
  menu.AppendSeparator();
  pelmaris::ui::AppendCommand(menu, ID_APP_ABOUT, "About...");
}

}  // namespace

// doc is held by reference and also captured by m_canPaste, so the document must outlive the
// frame.
CMainFrame::CMainFrame(CDashboardDoc& doc)
    : CFrameWndEx(kAppTitle, pelmaris::ui::DefaultFrameRect()),
      m_doc(doc),
      m_canPaste([&doc] { return CanPasteReport(doc); }),
      m_btnRecent("Recent Dashboards", kRecentButton, RibbonIcon(2), kRecentPlaceholder, "Recent") {
  SetDocument(&doc);
  m_wndRibbonBar = new pelmaris::ui::CMFCRibbonBar1(this);  // wx ids stop below the ribbon's 59398
  CreateRibbon();
  OnCreateClient();
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_wndRibbonBar, 0, wxEXPAND);
  sizer->Add(m_wndSplitter, 1, wxEXPAND);
  SetSizer(sizer);
  RegisterCommands();
  m_pReportView->GetPane().SetLoadedHandler([this] { m_probe.MarkLoaded(); });
  // A file dropped on the window opens as if chosen with Open.
  DragAcceptFiles(true);
  Bind(wxEVT_DROP_FILES, [this](wxDropFilesEvent& event) {
    if (event.GetNumberOfFiles() < 1) return;
    const CString path = pelmaris::ui::ToCString(event.GetFiles()[0]);
    // Only the first dropped file is opened. The path is copied into the lambda because the event
    // is gone by the time the queued call runs.
    CallAfter([path] { pelmaris::ui::CWinAppEx::Get()->OpenDocumentFile(path); });
  });
  // The socket's thread only queues: the paste runs on the window's thread.
  m_handOver.Start([this] { CallAfter([this] { OnPasteReport(0, 0); }); });
}

CMainFrame::~CMainFrame() {
  // The socket's thread must stop first, or it could queue another paste on a frame being
  // destroyed. The load handler goes next: the child windows outlive this body, and a late load
  // event would reach a frame whose members are gone.
  m_handOver.Stop();
  m_pReportView->GetPane().SetLoadedHandler(nullptr);
}

void CMainFrame::OnCreateClient() {
  m_wndSplitter = new pelmaris::ui::HideableSplitter(this);
  // Both views take the splitter as parent, which SplitVertically requires of its panes.
  m_pDashboardView = new CDashboardView(m_wndSplitter, &m_doc);
  m_pReportView = new CReportView(m_wndSplitter, &m_doc);
  // A minimum of zero lets a pane shrink to nothing.
  m_wndSplitter->SetMinimumPaneSize(0);
  m_wndSplitter->SplitVertically(m_pDashboardView, m_pReportView, kLeftColumnWidth);
}

void CMainFrame::CreateRibbon() {
  RibbonButtonSpec recent = m_btnRecent.ToSpec(ToWx(CommandDescription(ID_FILE_OPEN)));
  // Hybrid splits the button: its face sends kRecentButton, which runs OpenDashboard, and its
  // arrow drops the recent list.
  recent.kind = pelmaris::ui::RibbonButtonKind::Hybrid;
  const std::vector<RibbonPanelSpec> panels = {
      {"File",
       {Button("&New", ID_FILE_NEW, 0), Button("&Open...", ID_FILE_OPEN, 1), recent, Button("&Save", ID_FILE_SAVE, 3),
        Button("Save &As", ID_FILE_SAVE_AS, 4)}},
      {"Report", {Button("Pelmaris Reader", ID_LAUNCH_BROWSER, 5), Button("Paste Report", ID_PASTE_REPORT, 6)}},
      {"Styles",
       {pelmaris::ui::MakeDropDown(Button("Apply Style", ID_APPLY_STYLE, 7), [this](wxMenu& menu) { BuildApplyStyleMenu(menu); }),
        Button("Save Style", ID_SAVE_STYLE, 8), Button("Organize Styles", ID_ORGANIZE_STYLES, 9)}},
      {"Dashboard",
       {Button("Variables", ID_VARIABLES, 10), Button("Dependencies", ID_DEPENDENCIES, 11),
        Button("Refresh All", ID_REFRESH_ALL, 12)}},
      {"Actions",
       {Button("Send via Email", ID_SEND_VIA_EMAIL, 13), Button("Copy To Folder", ID_COPY_TO_FOLDER, 14),
        Button("Upload via FTP", ID_UPLOAD_VIA_FTP, 15), Button("Publish to Blogger", ID_PUBLISH_TO_BLOGGER, 16)}},
      {"More", {pelmaris::ui::MakeDropDown(Button("More", ID_MORE, 17), BuildMoreMenu)}},
  };
  m_wndRibbonBar->Build(panels);
  // The recent list is a small button: the 16x16 icon beside the label. (Save and Save As
  // stay free to grow: held small beside it, the toolkit laid them over each other.)
  m_wndRibbonBar->FindButtonBar(kRecentButton)->SetButtonMaxSizeClass(kRecentButton, wxRIBBON_BUTTONBAR_BUTTON_MEDIUM);
  // Realize lays the bars out, so it has to follow Build and the size limit set above.
  m_wndRibbonBar->Realize();
}

void CMainFrame::RegisterCommands() {
  ON_COMMAND(ID_FILE_NEW, [] { NewDashboard(); });
  ON_COMMAND(kRecentButton, [] { OpenDashboard(); });
  ON_COMMAND(ID_LAUNCH_BROWSER, [] { LaunchBrowser(); });
  ON_COMMAND(ID_LAUNCH_DESIGNER, [] { LaunchDesigner(); });
  ON_COMMAND(ID_LAUNCH_TASK_PROGRAM, [] { LaunchTaskProgram(); });
  ON_COMMAND(ID_PASTE_REPORT, [this] { PasteReport(m_doc, true); });
  ON_UPDATE_COMMAND_UI(ID_PASTE_REPORT, &CMainFrame::OnUpdatePasteReport);
  // Apply Style and More only open their menus; a handler keeps them enabled.
  ON_COMMAND(ID_APPLY_STYLE, [] {});
  ON_COMMAND(ID_MORE, [] {});
  // One handler serves the whole id range; the id it receives says which menu item was picked.
  ON_COMMAND_RANGE(ID_APPLY_STYLE_FIRST, ID_APPLY_STYLE_LAST, [this](UINT id) { OnApplyStyle(m_doc, id); });
  ON_UPDATE_COMMAND_UI(ID_NO_STYLE_AVAILABLE, [](CCmdUI& cmd_ui) { cmd_ui.Enable(false); });
  ON_COMMAND(ID_SAVE_STYLE, [this] { OnSaveStyle(m_doc); });  // rebuilds the menu after writing
  ON_COMMAND(ID_ORGANIZE_STYLES, [] { OnOrganizeStyles(); });
  ON_COMMAND(ID_VARIABLES, [this] { OnVariables(m_doc); });
  ON_COMMAND(ID_DEPENDENCIES, [this] { OnDependencies(m_doc); });
  ON_COMMAND(ID_SCAN_TEMPLATE_DEPENDENCIES, [this] { OnScanTemplateDependencies(m_doc); });
  ON_COMMAND(ID_REFRESH_ALL, [this] { OnRefreshAll(m_doc); });
  for (const UINT id : {ID_SEND_VIA_EMAIL, ID_COPY_TO_FOLDER, ID_UPLOAD_VIA_FTP, ID_PUBLISH_TO_BLOGGER}) {
    // id is captured by value, as the loop variable no longer exists when a command runs.
    ON_COMMAND(id, [this, id] { RunPublishCommand(m_doc, id); });
  }
  ON_COMMAND(ID_HELP, &CMainFrame::OnHelp);
}

void CMainFrame::InitialUpdateFrame(bool make_visible) {
  CFrameWndEx::InitialUpdateFrame(make_visible);
  // A frame that stays hidden sets neither mark from here.
  if (!IsShown()) return;
  m_probe.MarkShown();
  if (m_pReportView->GetShownUrl().empty()) m_probe.MarkLoaded();  // nothing rendered yet: no page to wait for
}

void CMainFrame::FillApplyStyleMenu() {
  // The leading :: selects the free function over the member of the same name. It gets a null
  // document when none is active, and its items are kept so that the member can fill the drop-down
  // from them later.
  m_applyStyleItems = ::BuildApplyStyleMenu(GetActiveDocument() ? &m_doc : nullptr, GetDashboardAppState().m_styleCommandMap);
}

// Before the first fill the menu resource itself shows: a popup with a disabled item.
void CMainFrame::BuildApplyStyleMenu(wxMenu& menu) const {
  if (m_applyStyleItems.empty()) {
    auto* style0 = new wxMenu;
    pelmaris::ui::AppendCommand(*style0, kStylePlaceholder, "test");
    menu.AppendSubMenu(style0, "Style0");
    return;
  }
  for (const StyleMenuItem& item : m_applyStyleItems) {
    // A style name is free text, and an unescaped & in it would be taken as the mark of a shortcut
    // letter.
    pelmaris::ui::AppendCommand(menu, item.id, pelmaris::ui::EscapeMenuText(ToWx(item.name)));
  }
}

void CMainFrame::OnUpdatePasteReport(CCmdUI* cmd_ui) { cmd_ui->Enable(m_canPaste.Answer()); }

LRESULT CMainFrame::OnPasteReport(WPARAM, LPARAM) {
  // Another program may have the focus when a paste is handed over, so the window is raised before
  // the report goes in.
  Raise();
  PasteReport(m_doc, true);
  return 0;
}

// A build setting may name another address.
void CMainFrame::OnHelp() { pelmaris::ui::OpenHelpPage(PELMARIS_DASHBOARD_HELP_ADDRESS); }

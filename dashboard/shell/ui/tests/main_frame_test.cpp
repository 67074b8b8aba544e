// The dashboard's main window on a two-report dashboard: the ribbon, the tree selecting into
// the grid and the preview, deleting with its question, the grid writing back, the Apply Style
// menu and the browser's paste request through the hand-over socket.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dataobj.h>
#include <wx/vlbox.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/ReportPaste.h"
#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/resources/DashboardStrings.h"
#include "dashboard/shell/AboutDlg.h"
#include "dashboard/shell/ApplyStyleMenu.h"
#include "dashboard/shell/ColorPaletteDlg.h"
#include "dashboard/shell/DocumentCommands.h"
#include "dashboard/shell/PublishCommands.h"
#include "dashboard/shell/ui/DashboardApp.h"
#include "dashboard/shell/ui/MainFrame.h"
#include "dashboard/shell/ui/tests/windowed_services.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/ui/clipboard_guard.h"
#include "platform/ui/kind_of.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;
using pelmaris::ui::testing::Click;
using pelmaris::ui::testing::InPopup;
using pelmaris::ui::testing::PopupItem;
using pelmaris::ui::testing::PressKey;
using pelmaris::ui::testing::Pump;
using pelmaris::ui::testing::PumpUntil;
using pelmaris::ui::testing::Screenshot;
using pelmaris::ui::testing::WhenModal;

// SetUp writes the dashboard file in here again for each test, so what one test saved or changed
// doesn't reach the next.
std::string Folder() { return pelmaris::ui::testing::TestHome() + "/dashboards"; }

// The type is given as the id of a string and stored as the text loaded for it. The caller owns
// the report until it moves it into a document's array.
std::unique_ptr<CMyReport> MakeReport(const char16_t* name, unsigned type) {
  auto report = std::make_unique<CMyReport>();
  report->SetValue(IDS_NAME, name);
  report->SetValue(IDS_REPORT_TYPE, LoadDashboardString(type));
  return report;
}

// A saved dashboard with a table report "Sales" and a bar report "Stores".
CString WriteTwoReportDashboard() {
  // Succeeds as well when an earlier test has made the folder.
  std::filesystem::create_directories(Folder());
  const CString path(Folder() + "/two.dashboard");
  // A document of its own, apart from the application's: the window gets its reports by reading
  // the saved file, as it would for a user.
  CDashboardDoc doc;
  doc.OnNewDocument();
  doc.m_arrReports.Add(MakeReport(u"Sales", IDS_TABLE_REPORT));
  doc.m_arrReports.Add(MakeReport(u"Stores", IDS_BAR_REPORT));
  // EXPECT rather than ASSERT, since a gtest ASSERT returns without a value and can't stand in a
  // function that returns a path.
  EXPECT_TRUE(doc.OnSaveDocument(path));
  return path;
}

// What a render leaves behind: a page per report and the dashboard's page.
void WritePages(CDashboardDoc& doc) {
  // Sets the page path in the item itself, through the reference, as well as writing the file, so
  // that the item and its page agree.
  const auto write = [](CString& page_path, const CString& path, const std::string& body) {
    page_path = path;
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // page is whole on disk before a view loads it.
    std::ofstream(path.ToUtf8()) << "<html><body><h1>" << body << "</h1></body></html>";
  };
  write(doc.m_dashboard.m_strPagePath, doc.m_strTempFolder + u"/result.htm", "the dashboard page");
  // The body carries the report's name, which lets a test tell from the preview's text whose page
  // it sees: index 1 gives "page of Stores".
  for (int report_idx = 0; report_idx < doc.m_arrReports.GetSize(); ++report_idx) {
    CMyReport& report = *doc.m_arrReports[report_idx];
    write(report.m_strPagePath, doc.m_strTempFolder + u"/" + report.GetValue(IDS_IMAGE_FILENAME) + u".htm",
          "page of " + report.GetValue(IDS_NAME).ToUtf8());
  }
}

// Builds a report record for the clipboard: a four-byte length, then the archived body of the
// number 1, the view kind, a cube path and a query. The length counts the body without its own
// four bytes, so a body of 60 bytes makes a block of 64.
std::vector<std::uint8_t> ReportRecord(std::int32_t view_kind) {
  CMemFile memory;
  {
    // The archive buffers what it is given. It is closed, and its scope ended, before the bytes
    // are taken out of the memory file; detaching earlier could leave the tail of the body behind.
    CArchive ar(&memory, CArchive::store);
    ar << std::int32_t{1} << view_kind << CString(u"/nowhere/sales.cub") << CString(u"SELECT FROM [sales]");
    ar.Close();
  }
  const auto body = memory.Detach();
  std::vector<std::uint8_t> block(4);
  const auto count = static_cast<std::uint32_t>(body.size());
  // The length goes in with the machine's own byte order, which on a little-endian one puts the
  // low byte first.
  std::memcpy(block.data(), &count, 4);
  block.insert(block.end(), body.begin(), body.end());
  return block;
}

// Writes raw bytes to the socket as another program of this user could.
void SendRaw(const std::filesystem::path& socket_path, const std::string& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the field holds. With the structure zeroed above, the path
  // stays terminated even when it is cut.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  ::close(fd);
}

// Gives each test a window of its own on a freshly written two-report dashboard, while the
// application object and its services are shared by the suite. The tests act through real clicks
// and keys, pump events so that the handlers run, then compare the document, tree, grid and
// preview with one another.
class MainFrameTest : public ::testing::Test {
 protected:
  // Runs once for the suite, before the first SetUp opens a window.
  static void SetUpTestSuite() { InstallDashboardWindows(); }

  void SetUp() override {
    app_ = pelmaris::ui::CWinAppEx::Get();
    // The recorded messages outlive a test; without this CountMessages would also count those of
    // the test before.
    app_->GetUiServices().ClearMessages();
    // The template has to be in place before the open, as the document and its window come from
    // it.
    app_->AddDocTemplate(CDashboardApp::MakeDocTemplate(WindowedServices()));
    ASSERT_NE(app_->OpenDocumentFile(WriteTwoReportDashboard()), nullptr);
    // The pages go into the open document's temporary folder and their paths into its reports, so
    // this has to follow the open.
    WritePages(Doc());
    pelmaris::ui::testing::ShowAndWait(&Frame());
    Pump(200);
  }
  void TearDown() override {
    // A test may leave edits behind. Clearing the flag first means the document has no unsaved
    // changes when its template is taken away.
    Doc().SetModifiedFlag(false);
    app_->AddDocTemplate(nullptr);
    // Lets events still queued for the old window run before the next test opens its own.
    Pump(50);
  }

  // The accessors look the window and document up on each call instead of keeping pointers. The
  // casts are unchecked and rely on SetUp having opened a dashboard from the dashboard template.
  CMainFrame& Frame() const { return *static_cast<CMainFrame*>(app_->GetMainFrame()); }
  CDashboardDoc& Doc() const { return *static_cast<CDashboardDoc*>(app_->GetDocTemplate()->GetDocument()); }
  CDashboardView& View() const { return Frame().GetDashboardView(); }
  CMyTreeCtrl& Tree() const { return View().GetTree(); }
  wxPropertyGrid& Grid() const { return *View().GetPropertyGrid().GetGrid(); }

  // Finds a report's item by its position under the root: index 1 takes one step from the first
  // child. The lookup is fresh each time, so after a move the same index names whichever report
  // stands there now. The cookie carries the walk's position and must be the same variable
  // throughout.
  wxTreeItemId ReportItem(int index) const {
    wxTreeItemIdValue cookie;
    wxTreeItemId item = Tree().GetFirstChild(Tree().GetRootItem(), cookie);
    for (int step = 0; step < index; ++step) item = Tree().GetNextChild(Tree().GetRootItem(), cookie);
    return item;
  }
  void ClickItem(const wxTreeItemId& item, int button = wxMOUSE_BTN_LEFT) {
    wxRect rect;
    // Asks for the rectangle of the label alone, so that the click four pixels in lands on the
    // text and not on the indent. A failed ASSERT leaves this helper but not the test that called
    // it.
    ASSERT_TRUE(Tree().GetBoundingRect(item, rect, true));
    Click(&Tree(), rect.GetPosition() + wxPoint(4, rect.height / 2), button);
    Pump(100);
  }
  wxString PreviewText() const {
    auto& pane = Frame().GetReportView().GetPane();
    // The page loads asynchronously; asking before it is done could return the text of the page
    // shown before.
    pelmaris::ui::testing::WaitLoaded(pane);
    // Yields text without markup, and an empty string when the page has no body or the script
    // gives no result.
    return pane.RunScript("document.body ? document.body.innerText : ''").value_or("");
  }
  // The captions of the grid's categories tell which report type the grid is filled for, such as
  // "Bars" for a bar report.
  std::vector<wxString> GroupNames() const {
    std::vector<wxString> names;
    for (auto it = Grid().GetIterator(wxPG_ITERATE_CATEGORIES); !it.AtEnd(); ++it) names.push_back((*it)->GetLabel());
    return names;
  }
  // Counts exact matches of the whole text among the messages recorded since the last clear.
  int CountMessages(const char16_t* text) const {
    int count = 0;
    for (const auto& message : app_->GetUiServices().GetMessages()) count += message.text == CString(text) ? 1 : 0;
    return count;
  }

  pelmaris::ui::CWinAppEx* app_ = nullptr;
};

TEST_F(MainFrameTest, RibbonTreeSelectionAndPreview) {
  auto& ribbon = Frame().GetRibbon();
  EXPECT_EQ(ribbon.GetPageCount(), 1u);
  EXPECT_FALSE(ribbon.HasFlag(wxRIBBON_BAR_SHOW_PAGE_LABELS));
  for (const UINT id : {ID_FILE_NEW, ID_LAUNCH_BROWSER, ID_APPLY_STYLE, ID_VARIABLES, ID_SEND_VIA_EMAIL, ID_MORE}) {
    EXPECT_NE(ribbon.FindButtonBar(static_cast<int>(id)), nullptr) << id;
  }
  // The small buttons of the File panel show their labels beside the icon, inside the panel.
  for (const int id : {CMainFrame::kRecentButton, static_cast<int>(ID_FILE_SAVE), static_cast<int>(ID_FILE_SAVE_AS)}) {
    const wxRect rect = ribbon.GetButtonRect(id);
    const wxSize bar = ribbon.FindButtonBar(id)->GetClientSize();
    // A label beside the icon makes the button much wider than high: 60 by 22 passes, as 60 is
    // more than 44, while a label under the icon would not.
    EXPECT_TRUE(rect.width > 2 * rect.height && rect.GetRight() < bar.x && rect.GetBottom() < bar.y) << id;
  }
  // Each button of the File panel has its own place: none lies over another.
  const int file_buttons[] = {static_cast<int>(ID_FILE_NEW), static_cast<int>(ID_FILE_OPEN), CMainFrame::kRecentButton,
                              static_cast<int>(ID_FILE_SAVE), static_cast<int>(ID_FILE_SAVE_AS)};
  for (const int first : file_buttons) {
    for (const int second : file_buttons) {
      // Takes each pair once and leaves out a button against itself: five buttons give ten pairs.
      if (first < second) {
        EXPECT_FALSE(ribbon.GetButtonRect(first).Intersects(ribbon.GetButtonRect(second))) << first << " " << second;
      }
    }
  }
  EXPECT_EQ(Frame().GetSplitter().GetSashPosition(), CMainFrame::kLeftColumnWidth);
  // The dashboard is selected after opening and its page shows.
  EXPECT_EQ(Doc().m_pShownItem, &Doc().m_dashboard);
  // SetUp wrote the pages after the open, so the views are told to load again; a null sender
  // leaves no view out.
  Doc().UpdateAllViews(nullptr);
  EXPECT_TRUE(PreviewText().Contains("the dashboard page"));

  ClickItem(ReportItem(1));
  EXPECT_EQ(Doc().m_pShownItem, Doc().m_arrReports[1]);
  EXPECT_TRUE(PreviewText().Contains("page of Stores"));
  const auto groups = GroupNames();
  EXPECT_NE(std::find(groups.begin(), groups.end(), "Bars"), groups.end());
  Screenshot("dashboard_frame_bar_report");

  // A right-click on empty tree space shows nothing in the grid and the dashboard's page.
  Click(&Tree(), wxPoint(Tree().GetClientSize().x - 5, Tree().GetClientSize().y - 3), wxMOUSE_BTN_RIGHT);
  Pump(100);
  // No item shown is a state apart from the dashboard being shown: the grid is empty, yet the
  // preview falls back to the dashboard's page.
  EXPECT_EQ(Doc().m_pShownItem, nullptr);
  EXPECT_EQ(Grid().GetRoot()->GetChildCount(), 0u);
  EXPECT_TRUE(PreviewText().Contains("the dashboard page"));
  EXPECT_FALSE(Tree().GetSelection().IsOk());

  // The next click selects that item alone, in a single-selection tree again.
  ClickItem(ReportItem(0));
  EXPECT_EQ(Doc().m_pShownItem, Doc().m_arrReports[0]);
  EXPECT_EQ(Tree().GetSelection(), ReportItem(0));
  wxArrayTreeItemIds selected;
  EXPECT_EQ(Tree().GetSelections(selected), 1u);
  // Checked besides the count, since a tree left in multiple-selection mode could also have just
  // one item selected.
  EXPECT_FALSE(Tree().HasFlag(wxTR_MULTIPLE));
}

// The left pane dragged narrow, down to a sliver, with a report's long labels in the grid: the
// grid keeps its columns inside its header and the scroll bars their room, so the toolkit is
// never asked for a negative size (its drawing library and GTK say so on stderr).
TEST_F(MainFrameTest, NarrowLeftPaneLaysOutTheGridWithinItsHeader) {
  ClickItem(ReportItem(0));
  ASSERT_EQ(Doc().m_pShownItem, Doc().m_arrReports[0]);
  // Catches what the process writes to stderr, including messages the toolkit's C libraries print
  // themselves. Started after the first click, so the output examined belongs to the resizing
  // below.
  testing::internal::CaptureStderr();
  // The last width is the normal one, so that the splitter checks after the loop run on a pane
  // with room.
  for (const int width : {140, 90, 30, 12, 2, CMainFrame::kLeftColumnWidth}) {
    Frame().GetSplitter().SetSashPosition(width);
    Pump(50);
    // Going to the other report and back fills the grid anew at this width, besides the layout the
    // resize causes.
    ClickItem(ReportItem(1));
    ClickItem(ReportItem(0));
    if (width == 90) Screenshot("dashboard_narrow_left_pane");
  }
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors.find("Invalid rectangle"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("CRITICAL"), std::string::npos) << errors;
  const int width = View().GetPropertyGrid().GetClientSize().x;
  // The divider belongs in the right half of the grid: for a width of 200, from 100 to 199.
  EXPECT_GE(Grid().GetSplitterPosition(), width / 2);
  EXPECT_LT(Grid().GetSplitterPosition(), width);
}

TEST_F(MainFrameTest, DeleteKeyAsksAndDeletesOnlyReports) {
  ClickItem(Tree().GetRootItem());
  // Queued before the key press, because the question is answered while the key is being handled.
  app_->GetUiServices().QueueAnswer(IDYES);
  PressKey(&Tree(), WXK_DELETE);
  Pump(100);
  EXPECT_EQ(CountMessages(u"Are you sure you want to delete this report?"), 1);
  // With the dashboard's own item selected the question is still asked, but even a Yes removes no
  // report and leaves the document unmodified.
  EXPECT_EQ(Doc().m_arrReports.GetSize(), 2);
  EXPECT_FALSE(Doc().IsModified());

  ClickItem(ReportItem(0));
  app_->GetUiServices().QueueAnswer(IDYES);
  PressKey(&Tree(), WXK_DELETE);
  Pump(100);
  ASSERT_EQ(Doc().m_arrReports.GetSize(), 1);
  EXPECT_EQ(Doc().m_arrReports[0]->GetValue(IDS_NAME), CString(u"Stores"));
  EXPECT_TRUE(Doc().IsModified());
  // The root and the one report left.
  EXPECT_EQ(Tree().GetCount(), 2u);
  EXPECT_EQ(Tree().GetSelection(), Tree().GetRootItem());
}

TEST_F(MainFrameTest, ContextMenuMovesReportsAndKeepsTheSelection) {
  // Makes a chooser for InPopup that answers with the index of the entry bearing the label, or -1,
  // choosing nothing, when that entry is missing or disabled. A disabled command therefore shows
  // up as a move that didn't happen.
  const auto choose = [](const char* label) {
    return [label](const std::vector<PopupItem>& shown) {
      for (size_t index = 0; index < shown.size(); ++index) {
        if (shown[index].label == label) return shown[index].enabled ? static_cast<int>(index) : -1;
      }
      return -1;
    };
  };
  std::vector<PopupItem> items;
  // The right click both selects the report and opens the menu. The order goes from Sales, Stores
  // to Stores, Sales.
  items = InPopup([&] { ClickItem(ReportItem(0), wxMOUSE_BTN_RIGHT); }, choose("Move Report Down"));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].label, "Delete");
  EXPECT_FALSE(items[2].enabled) << "the first report cannot move up";
  Pump(100);
  EXPECT_EQ(Doc().m_arrReports[0]->GetValue(IDS_NAME), CString(u"Stores"));
  EXPECT_EQ(Tree().GetItemText(ReportItem(0)), "Stores");
  EXPECT_EQ(Tree().GetItemText(ReportItem(1)), "Sales");
  // The selection follows the report, not the position: Sales was selected at 0 and is still
  // selected at 1.
  EXPECT_EQ(Tree().GetSelection(), ReportItem(1));
  EXPECT_EQ(Doc().m_pShownItem, Doc().m_arrReports[1]);
  EXPECT_TRUE(Doc().IsModified());

  // Sales now stands at index 1, so moving it up restores the original order.
  items = InPopup([&] { ClickItem(ReportItem(1), wxMOUSE_BTN_RIGHT); }, choose("Move Report Up"));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_FALSE(items[3].enabled) << "the last report cannot move down";
  Pump(100);
  EXPECT_EQ(Tree().GetItemText(ReportItem(0)), "Sales");
  EXPECT_EQ(Tree().GetSelection(), ReportItem(0));
  EXPECT_EQ(Doc().m_arrReports[0]->GetValue(IDS_NAME), CString(u"Sales"));
}

TEST_F(MainFrameTest, GridEditsRenameAndChangeTheReportType) {
  ClickItem(ReportItem(0));
  wxPGProperty* name = Grid().GetPropertyByName(ToWx(LoadDashboardString(IDS_NAME)));
  ASSERT_NE(name, nullptr);
  // Selecting the property creates its in-place editor, which doesn't exist before.
  Grid().SelectProperty(name, true);
  Pump(100);
  auto* editor = pelmaris::ui::KindOf<wxTextCtrl>(Grid().GetEditorControl());
  ASSERT_NE(editor, nullptr);
  editor->SelectAll();
  pelmaris::ui::testing::TypeText(editor, "Revenue");
  // Return commits the edit; until then the typed text is in the editor and not in the report.
  PressKey(editor, WXK_RETURN);
  Pump(100);
  EXPECT_EQ(Doc().m_arrReports[0]->GetValue(IDS_NAME), CString(u"Revenue"));
  EXPECT_EQ(Tree().GetItemText(ReportItem(0)), "Revenue");
  EXPECT_TRUE(Doc().IsModified());

  // The type change refills the grid once the grid's own event is over.
  wxPGProperty* type = Grid().GetPropertyByName(ToWx(LoadDashboardString(IDS_REPORT_TYPE)));
  ASSERT_NE(type, nullptr);
  Grid().ChangePropertyValue(type, wxVariant(1L));  // "Pie Report", as the list offers it
  Pump(200);
  // The report keeps "391" for this entry, not the index 1 that the grid works with.
  EXPECT_EQ(Doc().m_arrReports[0]->GetValue(IDS_REPORT_TYPE), CString(u"391"));
  const auto groups = GroupNames();
  EXPECT_NE(std::find(groups.begin(), groups.end(), "Pies"), groups.end());
  Screenshot("dashboard_frame_pie_grid");
}

TEST_F(MainFrameTest, QueryWithLineBreaksSurvivesInPlaceEditing) {
  // Set before the click, since the grid takes its values from the report when the item is
  // selected.
  Doc().m_arrReports[0]->SetValue(IDS_MDX_QUERY, u"SELECT\n{[Measures].[Unit Sales]} ON COLUMNS\nFROM [sales]");
  ClickItem(ReportItem(0));
  wxPGProperty* mdx = Grid().GetPropertyByLabel("MDX Query");
  ASSERT_NE(mdx, nullptr);
  Grid().SelectProperty(mdx, true);
  Pump(100);
  auto* editor = pelmaris::ui::KindOf<wxTextCtrl>(Grid().GetEditorControl());
  ASSERT_NE(editor, nullptr);
  // The editor has one line, so each line break is shown as two characters, a backslash and an n;
  // three lines of query become one with two such pairs.
  EXPECT_EQ(editor->GetValue(), "SELECT\\n{[Measures].[Unit Sales]} ON COLUMNS\\nFROM [sales]");
  // The edited text goes back with its escapes turned into line breaks.
  editor->SetValue(editor->GetValue() + " WHERE ([Time].[1997])");
  PressKey(editor, WXK_RETURN);
  Pump(100);
  EXPECT_EQ(Doc().m_arrReports[0]->GetValue(IDS_MDX_QUERY).ToUtf8(),
            "SELECT\n{[Measures].[Unit Sales]} ON COLUMNS\nFROM [sales] WHERE ([Time].[1997])");
}

TEST_F(MainFrameTest, ApplyStyleMenuListsTheSelectedTypesStyles) {
  // Styles are kept in a folder named after the report type, which is how the menu knows which to
  // list.
  const std::string bar_folder = GetStylesFolder().ToUtf8() + "/Bar Report";
  std::filesystem::create_directories(bar_folder);
  // The mixed case tests two things: the extension matches in any case, and the order ignores
  // case. Plain byte order would put "Blue" before "amber".
  for (const char* name : {"zebra.dashboardstyle", "Blue.DASHBOARDSTYLE", "amber.dashboardstyle"}) {
    std::ofstream(bar_folder + "/" + name) << "x";
  }
  ClickItem(ReportItem(1));
  auto& ribbon = Frame().GetRibbon();
  const wxRect rect = ribbon.GetButtonRect(ID_APPLY_STYLE);
  const auto items = InPopup(
      [&] { Click(ribbon.FindButtonBar(ID_APPLY_STYLE), rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 3)); },
      [](const std::vector<PopupItem>&) { return -1; });
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].label, "amber");
  EXPECT_EQ(items[1].label, "Blue");
  EXPECT_EQ(items[2].label, "zebra");
  // The first style listed carries the first id of the range kept for style commands.
  EXPECT_EQ(items[0].id, static_cast<int>(ID_APPLY_STYLE_FIRST));

  ClickItem(ReportItem(0));  // a table report: its folder holds no style
  // With no style to offer, the menu holds a single placeholder entry instead of being empty.
  ASSERT_EQ(Frame().GetApplyStyleItems().size(), 1u);
  EXPECT_EQ(Frame().GetApplyStyleItems()[0].id, ID_NO_STYLE_AVAILABLE);
}

TEST_F(MainFrameTest, PaletteButtonOpensTheDialogThatCopiesPastesAndClears) {
  ClickItem(ReportItem(1));
  wxPGProperty* palette = Grid().GetPropertyByLabel("Color Palette");
  ASSERT_NE(palette, nullptr);
  CArray<unsigned> colors;
  ParsePalette(ToCString(palette->GetValueAsString()), colors);
  // At least two colors are needed, or the first one could not be moved down in the dialog below.
  ASSERT_GT(colors.GetSize(), 1);
  Grid().SelectProperty(palette, true);
  Pump(100);
  // No typing into a palette: the item's only control is its button.
  EXPECT_EQ(Grid().GetEditorControl(), nullptr);
  wxWindow* button = pelmaris::ui::KindOf<wxButton>(Grid().GetEditorControlSecondary());
  ASSERT_NE(button, nullptr);

  // Set up before the button is clicked: the click opens a modal dialog, and these steps run while
  // it is open.
  WhenModal([&](wxWindow* dialog) {
    auto* list = pelmaris::ui::KindOf<wxVListBox>(dialog->FindWindow(IDC_COLOR_LIST));
    ASSERT_NE(list, nullptr);
    const auto count = static_cast<size_t>(colors.GetSize());
    EXPECT_EQ(list->GetItemCount(), count);
    EXPECT_EQ(list->GetItemRect(0).height, 26);
    // Rows are 26 high, so y = 13 is the middle of the first one. With that color selected, moving
    // up is impossible and moving down is possible.
    Click(list, wxPoint(10, 13));
    Pump(100);
    EXPECT_FALSE(dialog->FindWindow(IDC_MOVE_COLOR_UP)->IsEnabled());
    EXPECT_TRUE(dialog->FindWindow(IDC_MOVE_COLOR_DOWN)->IsEnabled());
    Click(dialog->FindWindow(IDC_COPY_PALETTE));
    Pump(100);
    Click(dialog->FindWindow(IDC_PASTE_PALETTE));
    Pump(100);
    // Pasting adds to the list and replaces nothing, so the copied palette doubles it: 8 colors
    // would become 16.
    EXPECT_EQ(list->GetItemCount(), 2 * count);
    Screenshot("dashboard_palette_dialog");
    app_->GetUiServices().QueueAnswer(IDYES);
    Click(dialog->FindWindow(IDC_DELETE_ALL_COLORS));
    Pump(100);
    EXPECT_EQ(CountMessages(u"Are you sure you want to delete all colors in this palette ?"), 1);
    EXPECT_EQ(list->GetItemCount(), 0u);
    // OK hands the emptied list back to the property.
    Click(dialog->FindWindow(IDOK));
  });
  Click(button);
  Pump(200);
  // The copy also left the palette as text in the property's own form.
  {
    // The guard holds the clipboard open for this block and gives it up at the end.
    pelmaris::ui::ClipboardGuard locker;
    wxTextDataObject text;
    ASSERT_TRUE(wxTheClipboard->GetData(text));
    // The text still lists the original colors: deleting them in the dialog came after the copy
    // and didn't touch the clipboard.
    EXPECT_EQ(ToCString(text.GetText()), JoinPalette(colors));
  }
  // A palette without colors is stored as an empty string.
  EXPECT_EQ(Doc().m_arrReports[1]->GetValue(IDS_BARS_PALETTE), CString());
  EXPECT_TRUE(Doc().IsModified());
}

TEST_F(MainFrameTest, MoreMenuAndTheAboutBox) {
  auto& ribbon = Frame().GetRibbon();
  const wxRect rect = ribbon.GetButtonRect(ID_MORE);
  const auto items = InPopup(
      [&] { Click(ribbon.FindButtonBar(ID_MORE), rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 3)); },
      [](const std::vector<PopupItem>&) { return -1; });
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].label, "Pelmaris Writer...");
  EXPECT_EQ(items[1].label, "Pelmaris Tasks...");
  EXPECT_TRUE(items[2].separator);
  EXPECT_EQ(items[3].label, "Help...");
  EXPECT_EQ(items[5].id, static_cast<int>(ID_APP_ABOUT));

  // The application's About command (this test's application has none of its own).
  wxString name, version;
  // Filled in while the dialog is open and checked after it has closed, when its controls can no
  // longer be asked.
  bool bold = false;
  WhenModal([&](wxWindow* dialog) {
    Screenshot("dashboard_about_box");
    const wxWindow* product = dialog->FindWindow(CAboutDlg::IDC_PRODUCT_NAME);
    ASSERT_NE(product, nullptr);
    name = product->GetLabel();
    bold = product->GetFont().GetWeight() == wxFONTWEIGHT_BOLD;
    version = dialog->FindWindow(CAboutDlg::IDC_VERSION)->GetLabel();
    EXPECT_EQ(dialog->GetLabel(), "About Pelmaris Dashboard");
    Click(dialog->FindWindow(IDOK));
  });
  // Returns once the steps above have clicked OK.
  ShowAboutBox();
  EXPECT_EQ(name, "Pelmaris Dashboard");
  EXPECT_TRUE(bold);
  EXPECT_EQ(ToCString(version), CString(u"Product Version: ") + GetProductVersion());
}

TEST_F(MainFrameTest, PasteRequestThroughTheSocketPastesTheClipboardReport) {
  const std::vector<std::uint8_t> record = ReportRecord(3);
  {
    pelmaris::ui::ClipboardGuard locker;
    // The guard tests false when the clipboard could not be opened; going on would make the paste
    // below fail for an unrelated reason.
    ASSERT_FALSE(!locker);
    // The clipboard takes ownership of the data object in SetData, so it isn't deleted here.
    auto* data = new wxCustomDataObject(wxDataFormat(ToWx(kClipboardReportFormat)));
    data->SetData(record.size(), record.data());
    wxTheClipboard->SetData(data);
  }
  ASSERT_FALSE(Frame().GetHandOverServer().SocketPath().empty());
  // A request the server doesn't know, with stray bytes after it, must change nothing even though
  // a report that could be pasted is waiting on the clipboard.
  SendRaw(Frame().GetHandOverServer().SocketPath(), "PASTE_EVERYTHING\n\x01\x02");
  // Nothing is expected to happen, so there is no condition to wait for; the fixed time gives a
  // wrong paste the chance to show.
  Pump(500);
  EXPECT_EQ(Doc().m_arrReports.GetSize(), 2);
  pelmaris::core::SendPasteRequest(Frame().GetHandOverServer().SocketPath());
  // The window handles the request in its event loop, so the events must be pumped until the
  // report arrives.
  ASSERT_TRUE(PumpUntil([&] { return Doc().m_arrReports.GetSize() == 3; }, 10000));
  EXPECT_EQ(Doc().m_arrReports[2]->GetValue(IDS_NAME), CString(u"New Report"));
  // The pasted report goes to the end of the list and becomes the one shown and selected.
  EXPECT_EQ(Doc().m_pShownItem, Doc().m_arrReports[2]);
  EXPECT_EQ(Tree().GetItemText(Tree().GetSelection()), "New Report");
  Screenshot("dashboard_frame_after_paste");
}

}  // namespace

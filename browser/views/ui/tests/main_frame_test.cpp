// The browser's main window driven by real events under Xvfb: ribbon, splitter, placement,
// and the grid and field list on a real cube.
#include "browser/views/ui/MainFrame.h"

#include <gtest/gtest.h>
#include <cstring>
#include <thread>
#include <wx/dataobj.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "browser/document/CommandIds.h"
#include "browser/document/QueryWorker.h"
#include "browser/document/tests/browser_test_support.h"
#include "browser/views/TopTenDlg.h"
#include "browser/views/ui/ReportClipboard.h"
#include "browser/views/ui/TableView.h"
#include "browser/views/ui/WaitDlg.h"
#include "browser/views/ui/tests/browser_window_test_support.h"
#include "browser/document/PelmarisReaderApp.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/ui/clipboard_guard.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::core::GetProfileInt;
using pelmaris::core::WriteProfileInt;
using browser_window_test::PageHas;
using browser_window_test::PageText;
using browser_window_test::TimedWaitable;
using pelmaris::ui::HtmlPane;
using pelmaris::ui::testing::ClickLink;
using pelmaris::ui::testing::InPopup;
using pelmaris::ui::testing::PopupItem;
using pelmaris::ui::testing::PressKey;
using pelmaris::ui::testing::Pump;
using pelmaris::ui::testing::PumpUntil;

// Goes through the document's own encoder, so the links the tests look for and click are spelled
// by its rule and not by a second copy of that rule kept here.
CString Encoded(const CString& value) { return CPelmarisReaderDoc::EncodeLinkValue(value); }

// Starts one browser per test. A test first writes whatever profile values start-up should find,
// then calls Open; FieldList, Grid and OpenMenuOf go through frame_ and must not be used before
// that.
class BrowserFrameTest : public ::testing::Test {
 protected:
  // The program's own profile, as its start-up will select it: what the test stores is read.
  void SetUp() override {
    pelmaris::core::SetProfileName(kReaderProfileName);
    auto& registry = pelmaris::core::Registry::Current();
    // Window sizes and settings stored by an earlier run would change what the next window starts
    // with, so both sections are emptied. A test that needs a stored value writes it after this
    // and before Open.
    registry.DeleteKey(pelmaris::core::GetProfileKey(u"Size"));
    registry.DeleteKey(pelmaris::core::GetProfileKey(u"Settings"));
  }
  // gtest runs this after a failed ASSERT too, so a test that stops halfway does not leave its
  // browser running for the next one.
  void TearDown() override { browser_window_test::StopBrowser(); }
  CMainFrame& Open(bool with_cube = true) {
    // Without a cube the start gets an empty path. The document is fetched afterwards, since it
    // belongs to the browser just started.
    frame_ = &browser_window_test::StartBrowserWindow(with_cube ? browser_test::BuildSalesCube(folder_) : CString());
    doc_ = browser_window_test::StartedDocument();
    return *frame_;
  }
  HtmlPane& FieldList() { return frame_->GetProjectView().GetPane(); }
  // The cast is unchecked: it holds as long as result view 1 is the table, whichever view is shown
  // at the moment.
  HtmlPane& Grid() { return static_cast<CTableView*>(frame_->GetResultView(1))->GetPane(); }
  // Opens the drop-down of a ribbon button and picks the item of command pick (0: none).
  std::vector<PopupItem> OpenMenuOf(UINT id, UINT pick = 0) {
    pelmaris::ui::CMFCRibbonBar1& ribbon = frame_->GetRibbon();
    const wxRect rect = ribbon.GetButtonRect(static_cast<int>(id));
    wxWindow* bar = ribbon.FindButtonBar(static_cast<int>(id));
    // The click goes to the middle of the button's rectangle. It is passed as a function because
    // InPopup has to be in charge while the menu is open, to hand its items to the second
    // function.
    return InPopup([&] { pelmaris::ui::testing::Click(bar, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)); },
                   [pick](const std::vector<PopupItem>& items) {
                     for (std::size_t item_idx = 0; item_idx < items.size(); ++item_idx) {
                       // The answer is a position in the list, not a command id, and separators
                       // count as positions. With pick 0 nothing matches, so the menu is just read
                       // and the result is -1.
                       if (pick != 0 && items[item_idx].id == static_cast<int>(pick)) return static_cast<int>(item_idx);
                     }
                     return -1;
                   });
  }

  // Outlives the browser: gtest calls TearDown before it destroys the fixture, so the folder
  // object is still there while the browser using its cube stops.
  browser_test::TempFolder folder_;
  CPelmarisReaderDoc* doc_ = nullptr;
  // Not owned. A test that closes the window itself sets this back to null, since wxWidgets
  // destroys a closed frame.
  CMainFrame* frame_ = nullptr;
};

TEST_F(BrowserFrameTest, RibbonPanelsLabelsAndMenus) {
  CMainFrame& frame = Open();
  struct Label {
    UINT id;
    const char* text;
  };
  // "Open..." and "Recent Cubes" share one id.
  for (const Label& label : {Label{ID_FILE_OPEN, "Recent Cubes"}, Label{ID_HISTORY_PREVIOUS, "Previous"},
                             Label{ID_HISTORY_NEXT, "Next"}, Label{ID_VIEW_TABLE, "Table"}, Label{ID_VIEW_COLUMNS, "Columns"},
                             Label{ID_VIEW_PIE, "Pie"}, Label{ID_SORT_ASC, "Asc"}, Label{ID_SORT_DESC, "Desc"},
                             Label{ID_EMPTY_CELLS, "Empty Cells"}, Label{ID_SHOW_RANK, "Show Rank"},
                             Label{ID_EXCEL, "Excel"}, Label{ID_EXPORT_TO_DASHBOARD, "Export To Dashboard"}}) {
    EXPECT_EQ(frame.GetRibbon().GetButtonText(static_cast<int>(label.id)), label.text);
  }
  // These two captions follow the document's state and may arrive a little after the window, so
  // they are waited for, while the fixed labels above are read at once.
  EXPECT_TRUE(PumpUntil([&] { return frame.GetRibbon().GetButtonText(ID_FILTER) == "All"; }));
  EXPECT_TRUE(PumpUntil([&] { return frame.GetRibbon().GetButtonText(ID_FAVORITES) == "Favorites"; }));

  // Taken before the menus open, to show at the end that opening them without picking an item adds
  // no history entry.
  const int history = doc_->GetHistoryCount();
  const std::vector<PopupItem> filter = OpenMenuOf(ID_FILTER);
  std::vector<int> ids;
  for (const PopupItem& item : filter) {
    // Separators are left out, so the comparison covers the commands and their order but not how
    // the menu is grouped.
    if (!item.separator) ids.push_back(item.id);
  }
  EXPECT_EQ(ids, (std::vector<int>{ID_TOP_ALL, ID_TOP_10, ID_TOP_50, ID_TOP_80_PERCENT, ID_BOTTOM_10, ID_BOTTOM_50,
                                   ID_BOTTOM_20_PERCENT, ID_TOP_MORE}));
  const std::vector<PopupItem> excel = OpenMenuOf(ID_EXCEL);
  // Must be an ASSERT: with fewer than four items the read of excel[3] below would run past the
  // end of the vector.
  ASSERT_EQ(excel.size(), 4u);
  EXPECT_EQ(excel[0].label, "Open cube in new workbook");
  EXPECT_EQ(excel[3].id, static_cast<int>(ID_EXPORT_TO_EXCEL));
  EXPECT_EQ(doc_->GetHistoryCount(), history);  // neither button sent a command
  pelmaris::ui::testing::Screenshot("browser_frame_ribbon");
}

TEST_F(BrowserFrameTest, SizeIsRestoredAndFieldListKeepsItsWidth) {
  WriteProfileInt(u"Size", u"MainWindowLeft", 40);
  WriteProfileInt(u"Size", u"MainWindowTop", 30);
  WriteProfileInt(u"Size", u"MainWindowWidth", 900);
  WriteProfileInt(u"Size", u"MainWindowHeight", 700);
  CMainFrame& frame = Open();
  EXPECT_EQ(frame.GetSize(), wxSize(900, 700));
  EXPECT_TRUE(PumpUntil([&] { return frame.GetProjectView().GetSize().x == CMainFrame::kFieldListWidth; }, 3000))
      << frame.GetProjectView().GetSize().x;
  // The window grows from 900 to 1100 pixels. The field list must stay at its fixed width, so the
  // 200 pixels gained have to go to the result side.
  frame.SetSize(1100, 700);
  EXPECT_TRUE(PumpUntil([&] { return frame.GetProjectView().GetSize().x == CMainFrame::kFieldListWidth; }, 3000))
      << frame.GetProjectView().GetSize().x;
  // More than 700 of the 1100 pixels are left to the view shown, so field list, splitter and
  // borders together take less than 400.
  EXPECT_GT(frame.GetResultView(frame.GetShownViewType())->GetSize().x, 700);
  frame.Close();
  frame_ = nullptr;
  // wxWidgets deletes a closed top-level window later, from the event loop, so events must run
  // before the stored size is read.
  Pump(50);
  // The test itself stored 900, so 1100 can only come from the closing window; the default 0 makes
  // a missing value fail.
  EXPECT_EQ(GetProfileInt(u"Size", u"MainWindowWidth", 0), 1100);
}

// Captions the document sets show whole: a favorite's longer name widens its button.
TEST_F(BrowserFrameTest, RibbonShowsFilterAndFavoriteCaptionsWhole) {
  CMainFrame& frame = Open();
  OpenMenuOf(ID_FILTER, ID_BOTTOM_10);
  ASSERT_TRUE(PumpUntil([&] { return frame.GetRibbon().GetButtonText(ID_FILTER) == "Bottom 10"; }));
  // The name mixes markup characters, a percent sign and letters outside ASCII: the caption must
  // carry them through unchanged, neither escaped nor taken as a format.
  doc_->SetStateName(u"Misc <by> Łódź 100%");
  const wxString caption = pelmaris::ui::ToWx(CString(u"Favorites: Misc <by> Łódź 100%"));
  ASSERT_TRUE(PumpUntil([&] { return frame.GetRibbon().GetButtonText(ID_FAVORITES) == caption; }));
  // The caption set and the caption shown are compared separately: a name cut short to fit the
  // button would pass the wait above and fail here.
  EXPECT_EQ(frame.GetRibbon().GetShownButtonText(ID_FAVORITES), caption);
  EXPECT_EQ(frame.GetRibbon().GetShownButtonText(ID_FILTER), "Bottom 10");
  pelmaris::ui::testing::Screenshot("browser_ribbon_captions");
}

// The grid walk of a user: rows from the field list, drill, drill up, history, rank, filter.
TEST_F(BrowserFrameTest, GridFollowsTheFieldListAndItsOwnLinks) {
  CMainFrame& frame = Open();
  frame.RouteCommand(ID_VIEW_TABLE);
  ASSERT_TRUE(PageHas(FieldList(), "Dimensions"));
  const CString store = u"[Store].[All Stores]";
  const CString usa = store + u".[USA]";
  ASSERT_TRUE(ClickLink(FieldList(), pelmaris::ui::ToWx(u"HOME.HTM#rows=" + Encoded(store))));
  // The rank and the name are joined by a no-break space, so a plain space in the searched text
  // would not match.
  ASSERT_TRUE(PageHas(Grid(), "1.\u00a0USA")) << PageText(Grid());
  ClickLink(Grid(), pelmaris::ui::ToWx(u"HOME2.HTM#rows=" + Encoded(usa)));
  ASSERT_TRUE(PumpUntil([&] { return doc_->GetRowsAxis() == usa; }));
  ASSERT_TRUE(PageHas(Grid(), "Seattle"));
  pelmaris::ui::testing::Screenshot("browser_grid_usa");

  ASSERT_TRUE(ClickLink(Grid(), pelmaris::ui::ToWx(u"HOME.HTM#rows=" + Encoded(store))));  // the orange cell
  ASSERT_TRUE(PumpUntil([&] { return doc_->GetRowsAxis() == store; }));
  // The rows went from All Stores to USA and back to All Stores. Backspace therefore returns to
  // USA, and Shift+Backspace goes forward to All Stores again.
  PressKey(&frame, WXK_BACK);
  EXPECT_TRUE(PumpUntil([&] { return doc_->GetRowsAxis() == usa; }));
  PressKey(&frame, WXK_BACK, wxMOD_SHIFT);
  EXPECT_TRUE(PumpUntil([&] { return doc_->GetRowsAxis() == store; }));

  // Ranks were on from the start, as "1. USA" above shows, so this command switches them off.
  frame.RouteCommand(ID_SHOW_RANK);
  // The table without ranks, not the page between two tables.
  EXPECT_TRUE(PumpUntil([&] {
    const std::string text = PageText(Grid());
    return text.find("USA") != std::string::npos && text.find("1.\u00a0") == std::string::npos;
  }));

  ASSERT_TRUE(ClickLink(Grid(), pelmaris::ui::ToWx(u"HOME2.HTM#rowfilter=" + Encoded(usa))));
  ASSERT_TRUE(PumpUntil([&] { return doc_->GetFilterCount() == 1; }));
  // The member clicked has moved from the rows to the filter: one filter is counted and the rows
  // axis is left empty.
  EXPECT_EQ(doc_->GetRowsAxis(), CString(kAxisEmpty));
  EXPECT_TRUE(PumpUntil([&] {
    // The markup is searched because the cell's background colour is part of the check. A script
    // run without an answer counts as empty text, and the wait tries again.
    return FieldList().RunScript("document.body.innerHTML").value_or("").Contains("bgcolor=\"FCEE9D\">Store<br>&nbsp;USA");
  })) << FieldList().RunScript("document.body.innerHTML").value_or("");
  pelmaris::ui::testing::Screenshot("browser_grid_filtered");
}

TEST_F(BrowserFrameTest, ControlRemoveOpensRowsDialogAndCancelKeepsTheState) {
  CMainFrame& frame = Open();
  frame.RouteCommand(ID_VIEW_TABLE);
  const CString usa = u"[Store].[All Stores].[USA]";
  doc_->SetRowsAxis(usa, true);
  doc_->UpdateAllViews(nullptr);
  const wxString href = pelmaris::ui::ToWx(u"HOME.HTM#removerows=" + Encoded(usa));
  ASSERT_TRUE(PumpUntil([&] { return FieldList().RunScript("document.body.innerHTML").value_or("").Contains(href); }));
  wxString title;
  wxString selected;
  // Set up before the click, because the modal dialog holds the test until something closes it. If
  // the tree is not found, selected stays empty and the comparison below fails instead of
  // crashing.
  pelmaris::ui::testing::WhenModal([&](wxWindow* dialog) {
    title = static_cast<wxDialog*>(dialog)->GetTitle();
    auto* tree = dynamic_cast<wxTreeCtrl*>(dialog->FindWindow(1001));
    if (tree && tree->GetSelection().IsOk()) selected = tree->GetItemText(tree->GetSelection());
    pelmaris::ui::testing::Screenshot("browser_rows_dialog");
    // Control is released first, so that Cancel gets a plain click.
    wxUIActionSimulator().KeyUp(WXK_CONTROL);
    pelmaris::ui::testing::Click(dialog->FindWindow(IDCANCEL));
  });
  wxUIActionSimulator sim;
  sim.KeyDown(WXK_CONTROL);
  ClickLink(FieldList(), href);
  PumpUntil([&] { return !title.empty(); }, 10000);
  // Repeated in case the dialog never came: a simulated key left down would affect the input of
  // whatever runs next.
  sim.KeyUp(WXK_CONTROL);
  Pump(100);
  EXPECT_EQ(title, "Rows");
  EXPECT_EQ(selected, "USA");
  EXPECT_EQ(doc_->GetRowsAxis(), usa);
}

TEST_F(BrowserFrameTest, TopTenMoreShowsThePresetAndReturnsIt) {
  CMainFrame& frame = Open();
  // Empty Cells has no meaning in a pie.
  frame.RouteCommand(ID_VIEW_TABLE);
  EXPECT_TRUE(PumpUntil([&] { return frame.GetRibbon().IsButtonEnabled(ID_EMPTY_CELLS); }));
  frame.RouteCommand(ID_VIEW_PIE);
  EXPECT_TRUE(PumpUntil([&] { return !frame.GetRibbon().IsButtonEnabled(ID_EMPTY_CELLS); }));

  OpenMenuOf(ID_FILTER, ID_TOP_10);
  EXPECT_TRUE(PumpUntil([&] { return doc_->GetTopFunction() == CString(u"TopCount"); }));
  EXPECT_EQ(doc_->GetTopArgument(), CString(u"10"));

  // Differs from the TopCount of 10 picked before, so the dialog can show BottomPercent and 5 only
  // by reading the document's present filter.
  doc_->SetTopFunction(u"BottomPercent", u"5");
  wxString function;
  wxString value;
  pelmaris::ui::testing::WhenModal([&](wxWindow* dialog) {
    function = dynamic_cast<wxChoice*>(dialog->FindWindow(CTopTenDlg::IDC_FUNCTION))->GetStringSelection();
    value = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(CTopTenDlg::IDC_VALUE))->GetValue();
    pelmaris::ui::testing::Click(dialog->FindWindow(IDOK));
  });
  // The checks below do not poll: they count on the dialog having been read and closed with OK by
  // the time this returns.
  OpenMenuOf(ID_FILTER, ID_TOP_MORE);
  EXPECT_EQ(function, "BottomPercent");
  EXPECT_EQ(value, "5");
  EXPECT_EQ(doc_->GetTopFunction(), CString(u"BottomPercent"));
  EXPECT_EQ(doc_->GetTopArgument(), CString(u"5"));
}

}  // namespace

namespace {

TEST_F(BrowserFrameTest, LongQueryShowsTheWaitDialogUntilItEnds) {
  Open(false);
  TimedWaitable handle(std::chrono::milliseconds(6000));  // the checks below end well before
  wxString title;
  // The starting values are the failing ones, so a dialog that never appears fails the test.
  bool cancel_shown = true;
  bool survived_keys = false;
  bool bar_moves = false;
  pelmaris::ui::testing::WhenModal([&](wxWindow* dialog) {
    title = static_cast<wxDialog*>(dialog)->GetTitle();
    wxWindow* cancel = dialog->FindWindow(IDCANCEL);
    cancel_shown = cancel && cancel->IsShown();
    auto* bar = dynamic_cast<wxGauge*>(dialog->FindWindow(CWaitDlg::IDC_WAIT_PROGRESS));
    const int first = bar ? bar->GetValue() : -1;
    // Enter and Escape usually close a dialog; this one has to stay until the work ends.
    PressKey(dialog, WXK_RETURN);
    PressKey(dialog, WXK_ESCAPE);
    // At 200 ms a tick, 700 ms holds three ticks; the check below asks for two, which leaves one
    // to spare.
    Pump(700);
    survived_keys = dialog->IsShown();
    // A tick every 200 ms: the bar has moved on by a few.
    bar_moves = bar && bar->GetValue() >= first + 2;
    pelmaris::ui::testing::Screenshot("browser_wait_dialog");
  });
  WaitForWorkerThread(browser_window_test::StartedApp()->GetServices(), handle);
  const auto late = std::chrono::steady_clock::now() - handle.End();
  EXPECT_EQ(title, "Please wait...");
  EXPECT_FALSE(cancel_shown);
  EXPECT_TRUE(survived_keys);
  EXPECT_TRUE(bar_moves);
  // One 200 ms tick; the rest is room for a loaded machine, not a speed target.
  EXPECT_LT(late, std::chrono::milliseconds(700));
}

}  // namespace

namespace {

TEST_F(BrowserFrameTest, ReportGoesOnTheClipboardAsRecordAndText) {
  Open();
  // Set directly, so the text expected on the clipboard is known without running a query.
  doc_->m_strLastMdx = u"SELECT X";
  ASSERT_TRUE(CopyReportToClipboard(*doc_));
  pelmaris::ui::ClipboardGuard locker;
  ASSERT_FALSE(!locker);
  wxCustomDataObject record{wxDataFormat(kReportClipboardFormat)};
  ASSERT_TRUE(wxTheClipboard->GetData(record));
  const std::vector<std::uint8_t> expected = doc_->ClipboardReportRecord();
  // The sizes must agree before memcmp, which would otherwise read past the end of a shorter
  // record.
  ASSERT_EQ(record.GetSize(), expected.size());
  EXPECT_EQ(std::memcmp(record.GetData(), expected.data(), expected.size()), 0);
  wxTextDataObject text;
  ASSERT_TRUE(wxTheClipboard->GetData(text));
  EXPECT_EQ(text.GetText(), "SELECT X");
}

}  // namespace

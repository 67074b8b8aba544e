/*
 * Checks the main window's layout, menus, keys and contents page on a project with two queries.
 * Profile values are read when the frame opens and written when it is asked to close, so a test
 * stores its settings before Open and reads them back after CloseFrame. The contents pane is a web
 * page that loads and reacts on its own time; its text is therefore polled through scripts while
 * the event loop runs. Commands go through the frame to the document, which the tests then
 * inspect.
 */
#include "designer/shell/ui/MainFrame.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/shell/ShellIds.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/testing/ribbon_menu.h"
#include "platform/ui/win_app_ex.h"

namespace {

using pelmaris::core::GetProfileInt;
using pelmaris::core::WriteProfileInt;
using pelmaris::ui::testing::PressKey;
using pelmaris::ui::testing::Pump;
using pelmaris::ui::testing::PumpUntil;

// Passed as the default when reading the profile. It is no possible size or setting, so getting it
// back means that the entry was not written.
constexpr int kMissing = -12345;

class MainFrameTest : public ::testing::Test {
 protected:
  // The profile outlives a test, so sizes and settings left by an earlier one are deleted before
  // the frame can read them.
  void SetUp() override {
    auto& registry = pelmaris::core::Registry::Current();
    registry.DeleteKey(pelmaris::core::GetProfileKey(u"Size"));
    registry.DeleteKey(pelmaris::core::GetProfileKey(u"Settings"));
    doc_.RegisterShellCommands();
    AddQuery(doc_, u"Sales");
    AddQuery(doc_, u"Stock & Returns");
    doc_.m_nCurrentQuery = 0;
  }
  void TearDown() override {
    // Null when the test did not open the fixture's frame or when CloseFrame has already closed
    // it.
    if (frame_) {
      frame_->Destroy();
      Pump(50);
    }
  }
  CMainFrame& Open() {
    frame_ = new CMainFrame(doc_);
    frame_->InitialUpdateFrame(true);
    pelmaris::ui::testing::ShowAndWait(frame_);
    return *frame_;
  }
  // Closes through the close box path; true when the frame went.
  bool CloseFrame() {
    const bool closed = frame_->Close();
    // A closed frame must not be destroyed again in TearDown. If the close was refused, the
    // pointer stays and TearDown destroys the frame.
    if (closed) frame_ = nullptr;
    Pump(50);
    return closed;
  }

  CTarnwickDoc doc_;
  CMainFrame* frame_ = nullptr;
};

TEST_F(MainFrameTest, EmptyProfileSplitsThirtyAndFortyPercentWithContentsShown) {
  CMainFrame& frame = Open();
  const wxSize client = frame.GetClientSize();
  // The cast cuts off the fraction as the expected value must: a client width of 1001 gives 300.3
  // and so a column of 300.
  EXPECT_EQ(frame.GetOuterSplitter().GetSashPosition(), static_cast<int>(client.x * 0.3));
  EXPECT_EQ(frame.GetInnerSplitter().GetSashPosition(), static_cast<int>(client.y * 0.4));
  EXPECT_TRUE(frame.IsContentsEnabled());
  EXPECT_FALSE(frame.GetInnerSplitter().IsBottomHidden());
  EXPECT_TRUE(frame.GetContentsView().IsShownOnScreen());
  EXPECT_EQ(frame.GetRibbon().GetButtonText(ID_CURRENT_QUERY), "Sales");
  EXPECT_EQ(frame.GetRibbon().GetButtonText(ID_FILE_SAVE_AS), "Save As");
  // The first start shows the whole ribbon, its last panel (Help) too.
  const wxRect help = frame.GetRibbon().FindButtonBar(ID_HELP_ONLINE)->GetScreenRect();
  EXPECT_LE(help.GetRight(), frame.GetRibbon().GetScreenRect().GetRight()) << help.GetRight();
  pelmaris::ui::HtmlPane& pane = frame.GetContentsView().GetPane();
  // The page loads in the background, so its text is polled. A script that gives no result counts
  // as empty text and the wait goes on.
  EXPECT_TRUE(PumpUntil([&] { return pane.RunScript("document.body.innerText").value_or("").Contains("data source"); }));
  pelmaris::ui::testing::Screenshot("designer_main_frame");
}

TEST_F(MainFrameTest, StoredSizesAreUsedAndBadOnesGiveTheDefaults) {
  // Both entries have to be there before Open. The width of 200 is taken as it is, while the
  // negative height is refused and the row falls back to 40 percent of the client height.
  WriteProfileInt(u"Size", u"LeftColumnWidth", 200);
  WriteProfileInt(u"Size", u"TableRowHeight", -5);
  CMainFrame& frame = Open();
  EXPECT_EQ(frame.GetOuterSplitter().GetSashPosition(), 200);
  EXPECT_EQ(frame.GetInnerSplitter().GetSashPosition(), static_cast<int>(frame.GetClientSize().y * 0.4));
}

// A window manager may lay the window out a few pixels wide for a moment: the column comes back
// to its size. A width the user drags is the one kept from then on, whatever the window's size.
TEST_F(MainFrameTest, ColumnComesBackAfterANarrowLayoutAndKeepsADraggedWidth) {
  CMainFrame& frame = Open();
  CMySplitterWndEx& outer = frame.GetOuterSplitter();
  const int column = static_cast<int>(frame.GetClientSize().x * 0.3);
  const wxSize size = frame.GetSize();
  // Squeezes the splitter to 2 pixels behind the frame's back; the size event then makes the frame
  // lay itself out again at its unchanged size, and the column must return to its 30 percent.
  outer.SetSize(2, outer.GetSize().y);
  frame.SendSizeEvent();
  EXPECT_TRUE(PumpUntil([&] { return frame.GetSize() == size && outer.GetSashPosition() == column; }, 5000))
      << outer.GetSashPosition();

  // The bar starts where the column ends, so half its thickness further is its middle. The
  // simulator works in screen coordinates.
  const wxPoint sash = outer.ClientToScreen(wxPoint(column + outer.GetSashSize() / 2, outer.GetClientSize().y / 2));
  wxUIActionSimulator mouse;
  mouse.MouseMove(sash);
  // The pauses let the loop handle press, move and release one after another, as in a real drag.
  Pump(100);
  mouse.MouseDown();
  Pump(100);
  mouse.MouseMove(sash + wxPoint(100, 0));
  Pump(100);
  mouse.MouseUp();
  ASSERT_TRUE(PumpUntil([&] { return outer.GetSashPosition() == column + 100; }, 3000)) << outer.GetSashPosition();
  // Tells a kept width from a recomputed share. If the client were 1000 wide, the column would go
  // from 300 to 400 by the drag and must stay at 400 in the narrower window, where 30 percent
  // would be about 255.
  frame.SetSize(size - wxSize(150, 0));
  EXPECT_TRUE(PumpUntil([&] { return frame.GetSize() != size; }, 3000));
  Pump(500);
  EXPECT_EQ(outer.GetSashPosition(), column + 100);
  ASSERT_TRUE(CloseFrame());
  EXPECT_EQ(GetProfileInt(u"Size", u"LeftColumnWidth", kMissing), column + 100);
}

TEST_F(MainFrameTest, ContentsSettingOffHidesThePaneIgnoresPreviewsAndIsWrittenBack) {
  WriteProfileInt(u"Settings", u"ViewContents", 0);
  CMainFrame& frame = Open();
  EXPECT_TRUE(frame.GetInnerSplitter().IsBottomHidden());
  pelmaris::ui::HtmlPane& pane = frame.GetContentsView().GetPane();
  ASSERT_TRUE(pelmaris::ui::testing::WaitLoaded(pane));
  // Taken after the page has loaded, so that a difference later on can come from the preview
  // request alone.
  const auto before = pane.RunScript("document.body.innerHTML");
  doc_.m_bShowPreview = false;  // a processed request would show the "show preview" page
  frame.GetContentsView().GetWndRef().SendMessage(WM_UPDATE_PREVIEW, kPreviewCube, kPreviewForce);
  // A request that was wrongly accepted would change the page a little later, so the comparison
  // waits.
  Pump(300);
  EXPECT_EQ(pane.RunScript("document.body.innerHTML"), before);
  ASSERT_TRUE(CloseFrame());
  EXPECT_EQ(GetProfileInt(u"Settings", u"ViewContents", kMissing), 0);
  // With the lower pane hidden there is no row height worth keeping, and the entry stays
  // unwritten. The window's own size is stored all the same.
  EXPECT_EQ(GetProfileInt(u"Size", u"TableRowHeight", kMissing), kMissing);
  EXPECT_GT(GetProfileInt(u"Size", u"MainWindowWidth", kMissing), 0);
}

TEST_F(MainFrameTest, CancelAtTheSaveQuestionStillWritesThePlacement) {
  AddTable(*doc_.m_arrQueries[0], u"sales_fact");  // the diagram row shows
  CMainFrame& frame = Open();
  // A row height exists, and can be compared below, because the splitter shows both of its panes.
  ASSERT_TRUE(frame.GetInnerSplitter().IsSplit());
  doc_.SetModifiedFlag(true);
  auto& services = pelmaris::ui::CWinAppEx::Get()->GetUiServices();
  // Queued before the close, which asks about the unsaved changes and waits for the answer.
  services.QueueAnswer(IDCANCEL);
  EXPECT_FALSE(CloseFrame());
  EXPECT_TRUE(doc_.IsModified());
  // The close was refused, but the sizes are already in the profile: they are written before the
  // question is asked or in spite of its answer.
  EXPECT_EQ(GetProfileInt(u"Size", u"MainWindowWidth", kMissing), frame.GetRect().width);
  EXPECT_EQ(GetProfileInt(u"Size", u"LeftColumnWidth", kMissing), frame.GetOuterSplitter().GetSashPosition());
  EXPECT_EQ(GetProfileInt(u"Size", u"TableRowHeight", kMissing), frame.GetInnerSplitter().GetSashPosition());
  EXPECT_EQ(GetProfileInt(u"Settings", u"ViewContents", kMissing), 1);
  doc_.SetModifiedFlag(false);
}

TEST_F(MainFrameTest, QueriesMenuChecksTheCurrentQueryAndChoosingOneRenamesTheButton) {
  CMainFrame& frame = Open();
  doc_.SetModifiedFlag(false);
  RecordedCmdUI first(ID_SELECT_QUERY_FIRST);
  RecordedCmdUI second(ID_SELECT_QUERY_FIRST + 1);
  // Asks for the state of the menu items directly, the way the frame does when it updates its
  // commands, without opening the menu.
  frame.RouteCommandUpdate(first);
  frame.RouteCommandUpdate(second);
  EXPECT_EQ(first.check, 1);
  // An item may be reported as unchecked or not be given a check state at all; both count as not
  // current.
  EXPECT_EQ(second.check.value_or(0), 0);
  // The queries carry check boxes; the commands below them none.
  std::vector<std::string> checkable;
  std::vector<std::string> plain;
  for (const auto& item : pelmaris::ui::testing::PickInRibbonMenu(frame.GetRibbon(), CMainFrame::kQueriesButton, "")) {
    if (!item.separator) (item.checkable ? checkable : plain).push_back(item.label.utf8_string());
  }
  // In a wx menu label a single "&" marks the access key, so the second name also shows that the
  // character survives the way into the menu.
  EXPECT_EQ(checkable, (std::vector<std::string>{"Sales", "Stock & Returns"}));
  EXPECT_EQ(plain, (std::vector<std::string>{"Add a new query...", "Copy the current query...",
                                             "Remove the current query...", "Rename the current query..."}));

  // The distance from ID_SELECT_QUERY_FIRST is the index of the query, so adding 1 selects the
  // second one.
  EXPECT_TRUE(frame.RouteCommand(ID_SELECT_QUERY_FIRST + 1));
  EXPECT_EQ(doc_.m_nCurrentQuery, 1);
  EXPECT_EQ(frame.GetRibbon().GetButtonText(ID_CURRENT_QUERY), "Stock & Returns");
  // A name of a few words, or of one long word, shows whole: the button always had room for it.
  EXPECT_EQ(frame.GetRibbon().GetShownButtonText(ID_CURRENT_QUERY), "Stock & Returns");
  doc_.m_arrQueries[1]->m_strName = u"Verkaufsregion";
  // The name was set directly on the query, past any command, so the button has to be told to
  // fetch it.
  doc_.m_fnUpdateCurrentQueryButton();
  EXPECT_EQ(frame.GetRibbon().GetShownButtonText(ID_CURRENT_QUERY), "Verkaufsregion");
  EXPECT_TRUE(doc_.IsModified());
  doc_.SetModifiedFlag(false);
}

TEST_F(MainFrameTest, F6CyclesThePanesAlsoFromInsideThePage) {
  CMainFrame& frame = Open();
  pelmaris::ui::HtmlPane& pane = frame.GetContentsView().GetPane();
  ASSERT_TRUE(PumpUntil([&] { return pane.RunScript("document.body.innerText").value_or("").Contains("data source"); }));
  // The diagram pane needs a table to show before it can be activated as the first stop of the
  // cycle.
  AddTable(*doc_.m_arrQueries[0], u"sales_fact");
  frame.ShowDiagramPane();
  Pump(100);
  frame.ActivatePane(CMainFrame::kDiagramPane);
  PressKey(&frame.GetTableView(), WXK_F6);
  EXPECT_EQ(frame.GetActiveView(), &frame.GetContentsView());
  PressKey(frame.GetContentsView().GetPane().GetWebView(), WXK_F6);
  // The web view receives the key first and the frame hears of it later, so this step is waited
  // for; the steps from the other panes are checked at once.
  EXPECT_TRUE(PumpUntil([&] { return frame.GetActiveView() == &frame.GetProjectView(); }, 3000));
  // Shift reverses the direction: from the tree back to the contents, which is the stop before it
  // in the cycle.
  PressKey(&frame.GetProjectView(), WXK_F6, wxMOD_SHIFT);
  EXPECT_EQ(frame.GetActiveView(), &frame.GetContentsView());
}

// A project document that records the data-source commands reaching it.
class LinkRecordingDoc : public CTarnwickDoc {
 public:
  // The handlers capture this object, so they are good for as long as the document lives. Calls
  // are appended in the order they arrive.
  void RecordLinks() {
    ON_COMMAND(ID_LINK_ODBC, [this] { links.push_back(ID_LINK_ODBC); });
    ON_COMMAND(ID_LINK_TEXT_FILES, [this] { links.push_back(ID_LINK_TEXT_FILES); });
  }
  std::vector<UINT> links;
};

TEST_F(MainFrameTest, SybaseTilePostsItsCommandToTheProject) {
  // The test uses a document and a frame of its own; the fixture's frame_ stays null and its
  // TearDown has nothing to destroy.
  LinkRecordingDoc doc;
  doc.RecordLinks();  // first, so the recorder answers before the project's own handlers
  doc.RegisterShellCommands();
  auto* frame = new CMainFrame(doc);
  frame->InitialUpdateFrame(true);
  pelmaris::ui::testing::ShowAndWait(frame);
  pelmaris::ui::HtmlPane& pane = frame->GetContentsView().GetPane();
  EXPECT_TRUE(PumpUntil([&] { return pane.RunScript("document.body.innerText").value_or("").Contains("Sybase"); }));
  EXPECT_TRUE(pelmaris::ui::testing::ClickLink(pane, "sybaseads.htm"));
  EXPECT_TRUE(PumpUntil([&] { return !doc.links.empty(); }, 5000));
  // Comparing the whole list also shows that a single click sends its command once.
  EXPECT_EQ(doc.links, std::vector<UINT>{32997});
  Pump(200);
  // The link stands for a command: the click must be caught before the pane follows it, so the
  // page stays where it was.
  EXPECT_TRUE(pane.GetCurrentUrl().Lower().EndsWith("tutorial.htm")) << pane.GetCurrentUrl();
  frame->Destroy();  // before the project it shows goes
  Pump(50);
}

TEST_F(MainFrameTest, CopyKeyCopiesTheSelectedPageTextAndKeysWithoutHandlerDoNothing) {
  CMainFrame& frame = Open();
  pelmaris::ui::HtmlPane& pane = frame.GetContentsView().GetPane();
  ASSERT_TRUE(PumpUntil([&] { return pane.RunScript("document.body.innerText").value_or("").Contains("data source"); }));
  frame.ActivatePane(CMainFrame::kContentsPane);
  // The script ends in a plain string so that it returns a value, which is what the assertion
  // tests.
  ASSERT_TRUE(pane.RunScript("window.getSelection().selectAllChildren(document.body); 'selected'"));
  auto& services = pelmaris::ui::CWinAppEx::Get()->GetUiServices();
  // A known text replaces whatever the clipboard held, so finding the page's words later proves
  // that the key copied them.
  ASSERT_TRUE(services.SetClipboardText(u"before"));
  PressKey(pane.GetWebView(), 'C', wxMOD_CONTROL);
  // The page copies in its own time, so the clipboard is polled.
  EXPECT_TRUE(PumpUntil([&] { return services.GetClipboardText().ToUtf8().find("data source") != std::string::npos; }, 5000));

  // Undo and the diagram's Tab have no handler yet: disabled, and their keys change nothing.
  for (UINT id : {ID_EDIT_UNDO, ID_SELECT_NEXT_TABLE}) {
    RecordedCmdUI state(id);
    frame.RouteCommandUpdate(state);
    EXPECT_EQ(state.enabled, false) << id;
  }
  PressKey(pane.GetWebView(), 'Z', wxMOD_CONTROL);
  PressKey(pane.GetWebView(), WXK_TAB);
  Pump(100);
  // Tab must not move on to another pane, and Ctrl+Z must leave the document unmodified.
  EXPECT_EQ(frame.GetActiveView(), &frame.GetContentsView());
  EXPECT_FALSE(doc_.IsModified());
}

}  // namespace

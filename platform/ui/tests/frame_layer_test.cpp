// The document/view glue with real windows: command routing and update-UI through the ribbon,
// popups and shortcuts, messages, the handler wrapper, and the recent-files button.
#include <gtest/gtest.h>

#include <filesystem>

#include <wx/sizer.h>

#include "platform/core/exceptions.h"
#include "platform/ui/design_message.h"
#include "platform/ui/frame_wnd_ex.h"
#include "platform/ui/html_pane.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/ribbon_bar.h"
#include "platform/ui/ribbon_button_recent.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/testing/ribbon_menu.h"
#include "platform/ui/view.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/wx_text.h"

namespace pelmaris::ui {
namespace {

// Runs a frame with a ribbon and two views of one document, and follows commands, messages and
// updates through them. The fixture registers a document template, opens a document through it and
// focuses the first view, so every fixture test starts with live windows. Handlers only count
// calls or record values. Tests trigger them by clicks, keys, popups or direct routing, and pump
// the event loop where the effect arrives later. ID_SHARED has a handler in both view and
// document, so the two counters tell who answered.
constexpr UINT ID_SHARED = 32800;       // handled by view and document
constexpr UINT ID_UNHANDLED = 32801;
constexpr UINT ID_MENU = 32802;         // drop-down button
constexpr UINT ID_VIEW_KEY = 32803;     // the view's shortcut
constexpr UINT ID_SILENT = 32804;       // throws CUserException
constexpr UINT ID_FAILING = 32805;      // throws CFileException
constexpr UINT ID_CHECKED = 32806;      // checked by the document
constexpr UINT ID_PLACEHOLDER = 32807;
constexpr UINT WM_TEST = WM_USER + 7;

class TestDoc : public CDocument {
 public:
  TestDoc() {
    ON_COMMAND(ID_SHARED, [this] { ++shared_hits; });
    // The handler is empty but has to exist: the popup test expects this item enabled, while
    // ID_UNHANDLED, which has no handler, is greyed.
    ON_COMMAND(ID_CHECKED, [] {});
    ON_UPDATE_COMMAND_UI(ID_CHECKED, [](CCmdUI& ui) { ui.SetCheck(1); });
  }
  int shared_hits = 0;
};

class TestView : public CView {
 public:
  TestView(wxWindow* parent, CDocument* document) : CView(parent, document, "CTestView") {
    ON_COMMAND(ID_SHARED, [this] { ++shared_hits; });
    ON_COMMAND(ID_VIEW_KEY, [this] { ++key_hits; });
    // The handler records wParam and returns lParam, so a sender can check both the order of
    // delivery and the result that comes back.
    ON_MESSAGE(WM_TEST, [this](WPARAM w, LPARAM l) {
      received.push_back(static_cast<int>(w));
      return static_cast<LRESULT>(l);
    });
    pane = new HtmlPane(this, wxID_ANY, "uitest");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(pane, 1, wxEXPAND);
    SetSizer(sizer);
  }
  void OnUpdate(CCmdTarget* sender, LPARAM hint, void*) override { updates.push_back({sender, hint}); }
  const AcceleratorTable& GetAccelerators() const override { return accelerators; }

  AcceleratorTable accelerators{{0, WXK_F6, ID_VIEW_KEY}};
  HtmlPane* pane = nullptr;
  int shared_hits = 0;
  int key_hits = 0;
  std::vector<int> received;
  std::vector<std::pair<CCmdTarget*, LPARAM>> updates;
};

class TestFrame : public CFrameWndEx {
 public:
  explicit TestFrame(CDocument& document)
      : CFrameWndEx("Layer", wxRect(0, 0, 900, 600)),
        recent("Recent", ID_FILE_OPEN, RibbonImage{wxART_FILE_OPEN, nullptr}, ID_PLACEHOLDER, "Recent Projects") {
    ON_COMMAND(ID_SILENT, [] { AfxThrowUserException(); });
    ON_COMMAND(ID_FAILING, [] { AfxThrowFileException(CFileException::fileNotFound, ENOENT, u"/missing/Sales.cubproj"); });
    ribbon = new CMFCRibbonBar1(this);
    RibbonButtonSpec menu_button{"Queries", static_cast<int>(ID_MENU), RibbonImage{wxART_LIST_VIEW, nullptr},
                                 RibbonButtonKind::DropDown, "Choose", nullptr};
    // The popup test reads the items by position, so this order matters: 0 is the shared command,
    // 1 the unhandled one, 2 the checked one.
    menu_button.build_menu = [](wxMenu& menu) {
      AppendCommand(menu, ID_SHARED, "Shared");
      AppendCommand(menu, ID_UNHANDLED, "Unhandled");
      AppendCommand(menu, ID_CHECKED, "Checked", wxITEM_CHECK);
    };
    ribbon->Build({{"Commands",
                    {{"Shared", static_cast<int>(ID_SHARED), RibbonImage{wxART_EXECUTABLE_FILE, nullptr},
                      RibbonButtonKind::Plain, "Shared command", nullptr},
                     {"Nobody", static_cast<int>(ID_UNHANDLED), RibbonImage{wxART_DELETE, nullptr},
                      RibbonButtonKind::Plain, "No handler", nullptr},
                     menu_button}},
                   {"Files", {recent.ToSpec("Recent projects")}}});
    // Both views have the same class name and the same shortcut table. Tests rely on the first one
    // being active and on it being the one found by name.
    view = new TestView(this, &document);
    second = new TestView(this, &document);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(ribbon, 0, wxEXPAND);
    sizer->Add(view, 1, wxEXPAND);
    sizer->Add(second, 1, wxEXPAND);
    SetSizer(sizer);
  }
  CMFCRibbonButtonRecent recent;
  CMFCRibbonBar1* ribbon = nullptr;
  TestView* view = nullptr;
  TestView* second = nullptr;
};

class FrameLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = CWinAppEx::Get();
    ASSERT_NE(app_, nullptr);
    // The application object outlives a single test, and later checks expect exactly one message,
    // so leftovers must go first.
    app_->GetUiServices().ClearMessages();
    app_->LoadStdProfileSettings(6);
    app_->AddDocTemplate(std::make_unique<CSingleDocTemplate>(
        128, [] { return std::make_unique<TestDoc>(); },
        [this](CDocument& document) { return frame_ = new TestFrame(document); }));
    // Opening the document runs the template's factories, and the frame factory fills frame_ as a
    // side effect. The cast holds because the document factory makes nothing but TestDoc.
    document_ = static_cast<TestDoc*>(app_->OpenDocumentFile(CString()));
    ASSERT_NE(document_, nullptr);
    testing::ShowAndWait(frame_);
    frame_->view->SetFocus();
    testing::Pump(100);
  }
  void TearDown() override {
    // The frame factory captured this fixture, so the template must not outlast it. The pump then
    // lets pending window events run.
    app_->AddDocTemplate(nullptr);
    testing::Pump(50);
  }

  void ClickButton(UINT id) { testing::ClickRibbonButton(*frame_->ribbon, static_cast<int>(id)); }

  CWinAppEx* app_ = nullptr;
  TestFrame* frame_ = nullptr;
  TestDoc* document_ = nullptr;
};

TEST(MenuIdsTest, CommandsRoundTripBelowTheMenuLimit) {
  // Subtracting 0x8000 alone would turn 37767 into 4999 and 38767 into 5999, the two ends of the
  // wxWidgets stock id range. The list therefore holds values on and just outside both edges, one
  // within (37903), and the lowest and highest commands.
  for (UINT command : {0x8000u, 32800u, 37766u, 37767u, 37903u, 38767u, 38768u, 57616u, 0xEFFFu}) {
    SCOPED_TRACE(command);
    const int menu_id = ToMenuId(command);
    EXPECT_GE(menu_id, 0);
    // Menu ids must fit a signed 16-bit number, which a command such as 32800 does not, so it
    // cannot be used as a menu id unchanged.
    EXPECT_LT(menu_id, 0x7FFF);
    EXPECT_TRUE(menu_id < wxID_LOWEST || menu_id > wxID_HIGHEST);
    EXPECT_EQ(FromMenuId(menu_id), command);
  }
}

TEST_F(FrameLayerTest, RibbonCommandReachesTheViewAndUnhandledOnesAreDisabled) {
  ASSERT_EQ(frame_->GetActiveView(), frame_->view);
  // Buttons get their state from a later update pass, not at creation. Once the unhandled button
  // is disabled, that pass has run and the enabled check below means something.
  ASSERT_TRUE(testing::PumpUntil([&] { return !frame_->ribbon->IsButtonEnabled(ID_UNHANDLED); }));
  EXPECT_TRUE(frame_->ribbon->IsButtonEnabled(ID_SHARED));
  ClickButton(ID_SHARED);
  EXPECT_EQ(frame_->view->shared_hits, 1);
  // Routing stops at the first handler: the view took the command, so the document must not see it
  // too.
  EXPECT_EQ(document_->shared_hits, 0);
  ClickButton(ID_UNHANDLED);  // disabled: nothing happens, nothing fails
  testing::Screenshot("layer_frame_ribbon");

  // Without an active view the document is next in the chain.
  frame_->SetActiveView(nullptr);
  EXPECT_TRUE(frame_->RouteCommand(ID_SHARED));
  EXPECT_EQ(document_->shared_hits, 1);
}

TEST_F(FrameLayerTest, PopupItemsFollowTheChain) {
  const auto open_menu = [&] { ClickButton(ID_MENU); };
  // The callback returns the index of the item to choose, or -1 to choose none. The shared command
  // is looked up by id, and InPopup hands back the items as they were shown.
  const std::vector<testing::PopupItem> items =
      testing::InPopup(open_menu, [](const std::vector<testing::PopupItem>& seen) {
        for (size_t index = 0; index < seen.size(); ++index) {
          if (seen[index].id == static_cast<int>(ID_SHARED)) return static_cast<int>(index);
        }
        return -1;
      });
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(items[0].enabled);
  EXPECT_FALSE(items[1].enabled);
  EXPECT_TRUE(items[2].enabled);
  EXPECT_TRUE(items[2].checked);
  // The chosen command may arrive only after the popup has closed, hence the wait.
  ASSERT_TRUE(testing::PumpUntil([&] { return frame_->view->shared_hits == 1; }, 5000));
}

TEST_F(FrameLayerTest, RecentButtonListsFullPathsWithAmpersandsShown) {
  const auto open_recent = [&] { ClickButton(ID_FILE_OPEN); };
  const auto close_menu = [](const std::vector<testing::PopupItem>&) { return -1; };
  std::vector<testing::PopupItem> items = testing::InPopup(open_recent, close_menu);
  // An empty list still shows one item, the disabled placeholder.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].label, "Recent Projects");
  EXPECT_FALSE(items[0].enabled);

  // The full path comes to 318 characters: 5 for "/tmp/", 300 for the folder and 13 for
  // "/Long.cubproj".
  const std::string long_folder = "/tmp/" + std::string(300, 'x');
  app_->AddToRecentFileList(u"/tmp/Sales & Costs.cubproj");
  app_->AddToRecentFileList(CString(long_folder + "/Long.cubproj"));
  // The current folder's length does not matter (no 260-character limit).
  const std::filesystem::path deep = std::filesystem::path(testing::TestHome()) / std::string(200, 'd') / std::string(100, 'e');
  std::filesystem::create_directories(deep);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(deep);
  items = testing::InPopup(open_recent, close_menu);
  // The current folder belongs to the whole process, so it is restored before the assertions; a
  // failed ASSERT would return early and leave later tests in the deep folder.
  std::filesystem::current_path(previous);
  ASSERT_EQ(items.size(), 2u);
  // The newest entry comes first: the long path was added last and takes the first recent-file id.
  EXPECT_EQ(items[0].id, static_cast<int>(ID_FILE_MRU_FILE1));
  EXPECT_EQ(items[0].label, wxString(long_folder + "/Long.cubproj"));
  EXPECT_EQ(items[1].id, static_cast<int>(ID_FILE_MRU_FILE1 + 1));
  // A menu label treats a lone ampersand as a shortcut mark, so the path must be escaped for the
  // menu to show it whole.
  EXPECT_EQ(items[1].label, "/tmp/Sales & Costs.cubproj");
}

TEST_F(FrameLayerTest, ViewShortcutWorksInsideAWebPage) {
  // The focused input field puts the keyboard inside the page, where the web view receives the key
  // before the frame does.
  frame_->view->pane->SetPage("<html><body><input id='field' autofocus></body></html>");
  ASSERT_TRUE(testing::WaitLoaded(*frame_->view->pane));
  testing::Click(frame_->view->pane->GetWebView());
  testing::PressKey(frame_->view->pane->GetWebView(), WXK_F6);
  ASSERT_TRUE(testing::PumpUntil([&] { return frame_->view->key_hits == 1; }, 5000));
  // The other view has the same table; only the active one answers.
  EXPECT_EQ(frame_->second->key_hits, 0);
}

TEST_F(FrameLayerTest, UpdateAllViewsSkipsTheSenderAndPostsKeepTheirOrder) {
  // Opening the document may already have sent updates, so both records start empty.
  frame_->view->updates.clear();
  frame_->second->updates.clear();
  document_->UpdateAllViews(frame_->view, 5, nullptr);
  EXPECT_TRUE(frame_->view->updates.empty());
  ASSERT_EQ(frame_->second->updates.size(), 1u);
  EXPECT_EQ(frame_->second->updates[0].second, 5);

  const CWndRef target = document_->GetViewWnd("CTestView");
  ASSERT_FALSE(target.IsNull());
  for (int index = 0; index < 20; ++index) EXPECT_TRUE(target.PostMessage(WM_TEST, index, 0));
  EXPECT_TRUE(frame_->view->received.empty());  // queued, not called
  // SendMessage calls the handler at once, ahead of the twenty queued posts. So 99 takes
  // received[0] and the post numbered n lands at n + 1, which makes 21 entries in all.
  EXPECT_EQ(target.SendMessage(WM_TEST, 99, 42), 42);
  ASSERT_TRUE(testing::PumpUntil([&] { return frame_->view->received.size() == 21; }));
  for (int index = 0; index < 20; ++index) EXPECT_EQ(frame_->view->received[index + 1], index);

  // A design message joins the same record through the same handler, so it must come last, as
  // entry 22.
  PostDesignMessage(*frame_->view, WM_TEST, 100, 0);
  ASSERT_TRUE(testing::PumpUntil([&] { return frame_->view->received.size() == 22; }));
  EXPECT_EQ(frame_->view->received.back(), 100);
}

TEST_F(FrameLayerTest, UserExceptionIsSilentAndOtherExceptionsShowOneBox) {
  // The exception must not leave RouteCommand, or the test itself would fail here.
  frame_->RouteCommand(ID_SILENT);
  EXPECT_TRUE(app_->GetUiServices().GetMessages().empty());
  frame_->RouteCommand(ID_FAILING);
  const auto messages = app_->GetUiServices().GetMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].text.Find(u"Sales.cubproj"), -1);
  // The style also carries the button flags; the mask leaves only the icon to compare.
  EXPECT_EQ(messages[0].style & MB_ICONMASK, MB_ICONERROR);
  // The program goes on.
  ClickButton(ID_SHARED);
  EXPECT_EQ(frame_->view->shared_hits, 1);
}

TEST_F(FrameLayerTest, RecentEntryThatFailsToOpenIsRemoved) {
  app_->AddToRecentFileList(u"/missing/Gone.cubproj");
  ASSERT_EQ((*app_->GetRecentFileList())[0], CString(u"/missing/Gone.cubproj"));
  // The first recent-file id stands for entry 0, the missing path just added.
  app_->OnOpenRecentFile(ID_FILE_MRU_FILE1);
  EXPECT_NE((*app_->GetRecentFileList())[0], CString(u"/missing/Gone.cubproj"));
  EXPECT_EQ(app_->GetUiServices().GetMessages().size(), 1u);
  EXPECT_TRUE(frame_->IsShown());
  // A failed open must leave the current document and its frame in place.
  EXPECT_EQ(app_->GetDocTemplate()->GetDocument(), document_);
  // The caption names the document, then the program.
  EXPECT_EQ(frame_->GetTitle(), ToWx(document_->GetTitle()) + " - Layer");
  document_->SetTitle(u"Sales");
  // No events are pumped in between, so SetTitle has to update the caption before it returns.
  EXPECT_EQ(frame_->GetTitle(), "Sales - Layer");
}

}  // namespace
}  // namespace pelmaris::ui

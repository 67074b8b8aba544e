// The browser's dialogs as a table of round trips: each window shows what its logic holds, OK
// without a change hands the same values back, and typing changes only what was typed. The
// dialogs the program opens on stored values (member filter, rows, favorites, workbook list)
// go through the user's commands in the started program: every control shows the stored
// values, OK without a change leaves the document's state and the saved files as they were,
// and a control changed by real events reaches the document or its file.
#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <algorithm>

#include "browser/document/AddToFavoritesDlg.h"
#include "browser/document/CubeFavorites.h"
#include "browser/document/OrganizeFavoritesDlg.h"
#include "browser/document/RefreshWorkbooksDlg.h"
#include "browser/document/WorkbookList.h"
#include "browser/views/FilterDlg.h"
#include "browser/views/ProjectPage.h"
#include "browser/views/TopTenDlg.h"
#include "browser/views/ui/DialogWindows.h"
#include "browser/views/ui/tests/browser_window_test_support.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/locale.h"
#include "platform/core/profile.h"
#include "platform/ui/kind_of.h"
#include "platform/ui/testing/dialog_round_trip.h"
#include "platform/ui/win_app_ex.h"

namespace {

using pelmaris::ui::testing::ControlPicture;
using pelmaris::ui::testing::DialogPicture;
using pelmaris::ui::testing::RoundTrip;
using pelmaris::ui::testing::RoundTripResult;

// Flattens the two fields this dialog edits into one line such as "TopCount|10". RoundTrip is
// handed this function, and its logic_before and logic_after strings are what the tables compare.
// The cast is unchecked, so it may be passed along with a CTopTenDlg and no other logic.
std::string DescribeTopTen(const CDialogLogic& logic) {
  const auto& dialog = static_cast<const CTopTenDlg&>(logic);
  return dialog.m_strFunction.ToUtf8() + "|" + dialog.m_strValue.ToUtf8();
}

// Types into the value box, as a user would.
std::function<void(wxDialog&)> TypeValue(const wxString& value) {
  // Captures the text by value, because the returned function runs long after the caller's
  // argument is gone. SetValue replaces the whole content and, unlike ChangeValue, sends the text
  // event that typing would send.
  return [value](wxDialog& dialog) { static_cast<wxTextCtrl*>(dialog.FindWindow(CTopTenDlg::IDC_VALUE))->SetValue(value); };
}

// One case of the filter dialog's table. Rows are written as aggregates, so a row that leaves out
// the last field expects no message at all.
struct Row {
  const char* name;
  CString function;  // what the logic holds when the window opens
  CString value;
  std::function<void(wxDialog&)> change;  // none: OK without a change
  std::vector<ControlPicture> expected;   // as the window opened
  int result;
  std::string logic_after;  // empty: as before
  std::vector<CString> messages;
};

TEST(BrowserDialogRoundTrip, FilterDialog) {
  // These tests use no fixture, so each registers the windows itself and does not depend on the
  // other having run first.
  RegisterBrowserDialogWindows();
  // The position is looked up, so the expected choice index follows the function list if entries
  // are added before TopCount. The row for BottomPercent has its index 1 written out and has to be
  // changed by hand.
  const int top_count = static_cast<int>(std::find(CTopTenDlg::GetFunctions().begin(), CTopTenDlg::GetFunctions().end(),
                                                   CString(u"TopCount")) - CTopTenDlg::GetFunctions().begin());
  // The last row shows that a refusal does not roll the logic back: "many" brings up the message
  // and the result is IDCANCEL, yet the logic already holds "TopCount|many".
  const std::vector<Row> rows{
      {"unchanged", u"TopCount", u"10", nullptr,
       {{CTopTenDlg::IDC_FUNCTION, "choice", "TopCount", -1, top_count}, {CTopTenDlg::IDC_VALUE, "text", "10"}}, IDOK, ""},
      {"stored bottom percent", u"BottomPercent", u"12.5", nullptr,
       {{CTopTenDlg::IDC_FUNCTION, "choice", "BottomPercent", -1, 1}, {CTopTenDlg::IDC_VALUE, "text", "12.5"}}, IDOK, ""},
      {"value typed", u"TopCount", u"10", TypeValue("25"), {}, IDOK, "TopCount|25"},
      {"refused value", u"TopCount", u"10", TypeValue("many"), {}, IDCANCEL, "TopCount|many",
       {u"Please enter a number."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CTopTenDlg logic;
    logic.m_strFunction = row.function;
    logic.m_strValue = row.value;
    // Drops what an earlier row or test left behind, so that a message counted for this row was
    // raised by this row.
    pelmaris::ui::CWinAppEx::Get()->GetUiServices().ClearMessages();
    const RoundTripResult trip = RoundTrip(logic, DescribeTopTen, row.change);
    EXPECT_EQ(trip.shown.caption, "Filter");
    // The rows that type a value list no expected controls, so for them this loop checks nothing
    // and the logic's text carries the test.
    for (const ControlPicture& control : row.expected) pelmaris::ui::testing::ExpectShows(trip.shown, control);
    EXPECT_EQ(trip.result, row.result) << trip.before_ok.Describe();
    // An empty logic_after stands for the text from before the trip: the stored bottom percent row
    // must come back as "BottomPercent|12.5".
    EXPECT_EQ(trip.logic_after, row.logic_after.empty() ? trip.logic_before : row.logic_after);
    EXPECT_EQ(trip.messages, row.messages);
  }
}

// A user of a comma-decimal locale reads and types the value with a comma; the query gets it
// with a point.
TEST(BrowserDialogRoundTrip, FilterDialogInACommaDecimalLocale) {
  RegisterBrowserDialogWindows();
  pelmaris::core::Locale comma;
  comma.decimal_symbol = u",";
  // The point is the grouping symbol here, which is what makes the "point typed" case matter: 0.5
  // must still reach the logic as 0.5 and not lose its point as a thousands separator.
  comma.thousands_symbol = u".";
  const pelmaris::core::ScopedLocale scoped(comma);
  // Separates what the window displays from what the logic holds, since in this locale the two
  // differ in their decimal symbol.
  struct Case {
    const char* name;
    CString stored;
    std::function<void(wxDialog&)> change;
    std::string shown;
    std::string logic_after;  // empty: as before
  };
  // Both directions are covered: a stored 12.5 is displayed as 12,5 and comes back as 12.5, while
  // a typed 7,25 is handed over as 7.25.
  const Case cases[] = {
      {"stored fraction", u"12.5", nullptr, "12,5", ""},
      {"fraction typed", u"10", TypeValue("7,25"), "10", "TopPercent|7.25"},
      {"point typed", u"10", TypeValue("0.5"), "10", "TopPercent|0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTopTenDlg logic;
    logic.m_strFunction = u"TopPercent";
    logic.m_strValue = c.stored;
    pelmaris::ui::CWinAppEx::Get()->GetUiServices().ClearMessages();
    const RoundTripResult trip = RoundTrip(logic, DescribeTopTen, c.change);
    // The picture is of the window as it opened, so the two typing cases expect the stored 10 here
    // and not the typed text.
    pelmaris::ui::testing::ExpectShows(trip.shown, {CTopTenDlg::IDC_VALUE, "text", c.shown});
    EXPECT_EQ(trip.result, IDOK) << trip.before_ok.Describe();
    EXPECT_EQ(trip.logic_after, c.logic_after.empty() ? trip.logic_before : c.logic_after);
    EXPECT_TRUE(trip.messages.empty());
  }
}

// The document's whole pivot state (axes, filters with their flags, measure, top set ...) as
// its favorites record.
std::vector<std::uint8_t> StateBytes(const CPelmarisReaderDoc& doc) {
  // The document is const here and keeps its own state: a local copy is what goes through the
  // archive.
  CCubeState copy;
  copy.CopyFrom(doc.GetState());
  CMemFile memory;
  CArchive archive(&memory, CArchive::store);
  // The version is fixed, so two calls on equal states write the same layout and their bytes can
  // be compared directly.
  copy.SerializeVersioned(archive, kFavoritesVersion);
  // The archive has to be closed before the buffer is detached, so that everything written has
  // reached the memory file.
  archive.Close();
  return memory.Detach();
}

// A dialog the started program opens: the command that opens it, what it shows on the stored
// values, what a user changes with real events (none: nothing), and what the document and its
// files hold once the dialog is closed with its OK button (Escape when it has none).
struct CommandTrip {
  // Trips share one document and its files. A trip without stored values therefore starts from
  // whatever the trip before it left, and the order in a table matters.
  const char* name;
  wxString caption;
  std::function<void()> stored;   // puts the stored values in place
  std::function<void()> command;  // the user's command that runs the dialog
  std::vector<ControlPicture> shown;
  std::function<void(wxDialog&)> change;
  std::function<void()> after;  // none: the document's state and files as they were
};

class BrowserCommandRoundTrip : public browser_window_test::BrowserWindowTest {
 protected:
  // The base class sets up first, then the cube is built and opened. The favorites and workbook
  // paths are derived from cube_, so they mean nothing before this has run.
  void SetUp() override {
    BrowserWindowTest::SetUp();
    cube_ = browser_test::BuildSalesCube(folder_);
    Open(cube_);
    frame_->RouteCommand(ID_VIEW_TABLE);
  }

  // Runs the trips in order on the same document. A dialog that does not open ends the whole run,
  // as the later trips may build on its outcome; failed EXPECT checks let the run go on.
  void Run(const std::vector<CommandTrip>& trips) {
    for (const CommandTrip& trip : trips) {
      SCOPED_TRACE(trip.name);
      // Comes before the snapshots below, so that the changes made here belong to the starting
      // point and are not taken for the dialog's doing.
      if (trip.stored) trip.stored();
      const std::vector<std::uint8_t> state = StateBytes(*doc_);
      const std::string favorites = browser_test::ReadBytes(browser_test::PathOf(FavoritesPath()));
      const std::string workbooks = browser_test::ReadBytes(browser_test::PathOf(WorkbooksPath()));
      const CString folder = pelmaris::core::GetProfileString(u"Settings", u"WorkbooksDefaultDirectory");
      Services().ClearMessages();
      DialogPicture picture;
      bool opened = false;
      // Has to be set up before the command, which runs the dialog and comes back once it is
      // closed. The handler refers to locals of this loop, which outlive both the command and the
      // pumping after it.
      pelmaris::ui::testing::WhenDialog(trip.caption, [&](wxDialog* dialog) {
        opened = true;
        // Read before the change is applied, so the picture holds the stored values even in trips
        // that go on to edit them.
        picture = pelmaris::ui::testing::ReadDialog(*dialog);
        if (trip.change) trip.change(*dialog);
        // A change may have closed the dialog by itself, and then there is no button left to
        // press.
        if (!dialog->IsShown()) return;
        if (wxWindow* ok = dialog->FindWindow(IDOK)) {
          pelmaris::ui::testing::Click(ok);
        } else {
          pelmaris::ui::testing::PressKey(dialog, WXK_ESCAPE);
        }
      });
      trip.command();
      // Lets events still queued from the closing dialog be handled before the document and files
      // are looked at.
      pelmaris::ui::testing::Pump(100);
      // Without this check a dialog with another caption would leave an empty picture, and the
      // comparisons below would fail for a misleading reason.
      ASSERT_TRUE(opened);
      for (const ControlPicture& control : trip.shown) pelmaris::ui::testing::ExpectShows(picture, control);
      EXPECT_EQ(Messages(), std::vector<CString>{});
      // A trip with its own check is meant to change something, so the comparison with the
      // snapshots is skipped for it.
      if (trip.after) {
        trip.after();
        continue;
      }
      // Comparing the serialized state catches a change in fields that no control of the dialog
      // shows, such as a filter's neighbour flags.
      EXPECT_EQ(StateBytes(*doc_), state);
      EXPECT_EQ(browser_test::ReadBytes(browser_test::PathOf(FavoritesPath())), favorites);
      EXPECT_EQ(browser_test::ReadBytes(browser_test::PathOf(WorkbooksPath())), workbooks);
      EXPECT_EQ(pelmaris::core::GetProfileString(u"Settings", u"WorkbooksDefaultDirectory"), folder);
    }
  }

  // The suffix is added to the full cube path, extension included: x.cub has its favorites in
  // x.cub.fv and its workbook list in x.cub.wb.
  CString FavoritesPath() const { return cube_ + u".fv"; }
  CString WorkbooksPath() const { return cube_ + u".wb"; }

  browser_test::TempFolder folder_;
  CString cube_;
};

// Moves the tree's selection with the arrow key, as a user would.
std::function<void(wxDialog&)> PressInTree(int control_id, int key) {
  // The key acts on the selection the dialog opened with, so WXK_DOWN on a tree showing USA ends
  // on Mexico. The pumping lets the dialog take in the new selection before OK is clicked.
  return [control_id, key](wxDialog& dialog) {
    wxWindow* tree = dialog.FindWindow(control_id);
    pelmaris::ui::testing::MoveInto(tree);
    pelmaris::ui::testing::PressKey(tree, key);
    pelmaris::ui::testing::Pump(100);
  };
}

// Clicks the tree's item of that text.
void ClickTreeItem(wxDialog& dialog, int control_id, const wxString& text) {
  // Searches the root's direct children and nothing deeper: the countries under Store, or the
  // favorites at the top level. With equal texts the first visible one is clicked.
  auto* tree = pelmaris::ui::KindOf<wxTreeCtrl>(dialog.FindWindow(control_id));
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
       item = tree->GetNextChild(tree->GetRootItem(), cookie)) {
    wxRect rect;
    // GetBoundingRect gives false for an item scrolled out of view, so the failure below can mean
    // that the item is hidden as well as absent. Asking for the text's rectangle alone puts the
    // click on the label.
    if (tree->GetItemText(item) != text || !tree->GetBoundingRect(item, rect, true)) continue;
    pelmaris::ui::testing::Click(tree, rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    pelmaris::ui::testing::Pump(100);
    return;
  }
  // Records the failure without stopping, so the caller still goes on to close the dialog and the
  // command can return.
  ADD_FAILURE() << "no item " << text;
}

constexpr const char16_t* kUsa = u"[Store].[All Stores].[USA]";
constexpr const char16_t* kMexico = u"[Store].[All Stores].[Mexico]";
// The dimension, then its countries in the cube's order.
const std::vector<wxString> kStoreTree{"Store", "  USA", "  Mexico", "  Canada"};

// Moves through the three countries so that each combination of neighbours in the tree occurs: USA
// has just a next one, Mexico has both and Canada just a previous one. The filter's two flags must
// agree with that.
TEST_F(BrowserCommandRoundTrip, MemberFilterAndRowsDialogs) {
  const auto filter_on = [this](const CString& member, bool has_previous, bool has_next) {
    // Copies the arguments, because the check runs from the table after filter_on has returned.
    return [=, this] {
      EXPECT_EQ(doc_->GetFilterCount(), 1);
      EXPECT_EQ(doc_->GetFilterMember(0), member);
      const CFilter& filter = *doc_->GetState().m_Filters.GetAt(0);
      EXPECT_EQ(filter.m_bHasPrevious != 0, has_previous);
      EXPECT_EQ(filter.m_bHasNext != 0, has_next);
    };
  };
  const auto open_filter = [this] { RunProjectLink(*doc_, u"filter=[Store].[All Stores]", false); };
  // The rows axis is read when the command runs, not when this function is made, so the link names
  // the axis that the trip's stored step has just set.
  const auto open_rows = [this] { RunProjectLink(*doc_, u"removerows=" + doc_->GetRowsAxis(), true); };
  // Index 1 is USA, since the dimension's own line counts as 0. The leading blanks in the item
  // texts stand for depth in the tree.
  const ControlPicture usa_chosen{CFilterDlg::IDC_TREE, "tree", wxString(), -1, 1, kStoreTree};
  // The second trip moves the filter the first one stored, and the third removes that filter so
  // the dialog opens for a new one. The last trip likewise starts from the USA rows of the trip
  // before.
  Run({
      {"member filter unchanged", "Filter",
       [this] {
         doc_->SetRowsAxis(u"[Time].[All Time]", true);
         // Rows were first put on Time, which leaves Store free to be filtered.
         doc_->SetFilter(kUsa, false, true);
       },
       open_filter, {usa_chosen}, nullptr, nullptr},
      {"member filter moved down a member", "Filter", nullptr, open_filter, {usa_chosen},
       PressInTree(CFilterDlg::IDC_TREE, WXK_DOWN), filter_on(kMexico, true, true)},
      {"new member filter chosen by a click", "Filter", [this] { doc_->RemoveFilter(0); }, open_filter,
       {{CFilterDlg::IDC_TREE, "tree", wxString(), -1, -1, kStoreTree}},
       [](wxDialog& dialog) { ClickTreeItem(dialog, CFilterDlg::IDC_TREE, "Canada"); },
       filter_on(u"[Store].[All Stores].[Canada]", true, false)},
      {"rows unchanged", "Rows", [this] { doc_->SetRowsAxis(kUsa, true); }, open_rows, {usa_chosen}, nullptr, nullptr},
      {"rows moved down a member", "Rows", nullptr, open_rows, {usa_chosen}, PressInTree(CFilterDlg::IDC_TREE, WXK_DOWN),
       [this] { EXPECT_EQ(doc_->GetRowsAxis(), CString(kMexico)); }},
  });
}

// The toolkit's tree selects its root by itself when the root is added: the dialog then shows that
// choice, and OK takes it. The top of a dimension on the columns takes it off them.
TEST_F(BrowserCommandRoundTrip, FilterTreeShowsWhatOkTakes) {
  doc_->SetColumnsAxis(u"[Store].[All Stores]", true);
  DialogPicture idle;
  pelmaris::ui::testing::WhenDialog("Filter", [&](wxDialog* dialog) {
    // No input is sent during this wait; a selection seen afterwards was made by the tree itself.
    pelmaris::ui::testing::Pump(500);
    idle = pelmaris::ui::testing::ReadDialog(*dialog);
    wxWindow* ok = dialog->FindWindow(IDOK);
    // Clicking a disabled OK would leave the dialog open and the command waiting. Escape ends it
    // instead, and the check of the enabled flag below then reports the problem.
    if (ok->IsEnabled()) {
      pelmaris::ui::testing::Click(ok);
    } else {
      pelmaris::ui::testing::PressKey(dialog, WXK_ESCAPE);
    }
  });
  RunProjectLink(*doc_, u"filter=[Store].[All Stores]", false);
  const ControlPicture& tree = idle.Control(CFilterDlg::IDC_TREE);
  // Guards the index on the next line: a selection of -1 cast to an unsigned size would reach far
  // outside the items.
  ASSERT_GE(tree.selection, 0) << idle.Describe();
  EXPECT_EQ(tree.items[static_cast<std::size_t>(tree.selection)], "Store");
  EXPECT_TRUE(idle.Control(IDOK).enabled) << idle.Describe();
  // Choosing the dimension's top restricts nothing, so the outcome is an empty columns axis and no
  // filter, rather than a filter on the top member.
  EXPECT_EQ(doc_->GetColumnsAxis(), CString(kAxisEmpty));
  EXPECT_EQ(doc_->GetFilterCount(), 0);
}

// The names of the stored favorites, "*" after the default one.
std::vector<CString> FavoriteNames(const CString& path) {
  // Reads the file afresh instead of asking the document, so the result is what was really saved.
  // An EXPECT is used because ASSERT cannot leave a function that returns a value.
  CCubeFavorites favorites;
  EXPECT_TRUE(favorites.Load(path));
  std::vector<CString> names;
  for (const auto& state : favorites.m_States) names.push_back(state->m_strName + (state->m_bDefault ? u"*" : u""));
  return names;
}

// Pumps after the click so that the dialog has dealt with it before the next step or before OK.
void ClickButton(wxDialog& dialog, int control_id) {
  pelmaris::ui::testing::Click(dialog.FindWindow(control_id));
  pelmaris::ui::testing::Pump(100);
}

TEST_F(BrowserCommandRoundTrip, FavoritesDialogs) {
  {
    CCubeFavorites favorites;
    for (const char16_t* name : {u"alpha", u"beta", u"gamma"}) {
      auto state = std::make_unique<CCubeState>();
      state->m_strName = name;
      // Wrapped in a CString to compare the text; comparing the two character pointers would
      // compare addresses.
      state->m_bDefault = CString(name) == u"beta";
      state->m_nViewType = 1;
      state->m_strRows = u"[Product].[All Products]";
      state->m_strColumns = u"##measures##";
      // The top set and the property below are filled so that a save which dropped them would
      // change the file's bytes and fail the trips that expect it unchanged.
      state->m_strTopFunction = u"BottomPercent";
      state->m_strTopArgument = u"12.5";
      favorites.m_States.Add(std::move(state));
    }
    favorites.m_Properties.SetAt(u"note", u"kept");
    ASSERT_TRUE(favorites.Save(FavoritesPath()));
  }
  const auto organize = [this] { doc_->OnOrganizeFavorites(); };
  // Nothing is selected when the dialog opens, which is why its three buttons are expected
  // disabled. The default favorite carries no mark in its item text.
  const std::vector<ControlPicture> organize_shown{
      {COrganizeFavoritesDlg::IDC_TREE, "tree", wxString(), -1, -1, {"alpha", "beta", "gamma"}},
      {COrganizeFavoritesDlg::IDC_RENAME, "button", "Rename", -1, -1, {}, false},
      {COrganizeFavoritesDlg::IDC_DELETE, "button", "Delete", -1, -1, {}, false},
      {COrganizeFavoritesDlg::IDC_MAKE_DEFAULT, "button", "Make default", -1, -1, {}, false}};
  // Rename on alpha: the name dialog shows the stored name; typed (or not), then OK.
  const auto rename_alpha = [](const wxString& typed, ControlPicture* shown_name) {
    // Holds a plain pointer to the caller's picture, so that picture must live until Run has
    // finished.
    return [typed, shown_name](wxDialog& dialog) {
      ClickTreeItem(dialog, COrganizeFavoritesDlg::IDC_TREE, "alpha");
      // Set up before Rename is clicked, as the name dialog opens inside that click. This handler
      // closes the inner dialog; the outer one is closed by Run.
      pelmaris::ui::testing::WhenDialog("Rename Favorite", [typed, shown_name](wxDialog* rename) {
        *shown_name = pelmaris::ui::testing::ReadDialog(*rename).Control(CAddToFavoritesDlg::IDC_NAME);
        auto* name = pelmaris::ui::KindOf<wxTextCtrl>(rename->FindWindow(CAddToFavoritesDlg::IDC_NAME));
        // With no text to type, the stored name is confirmed as it is, and the trip then expects
        // the file's bytes unchanged.
        if (!typed.empty()) {
          pelmaris::ui::testing::Click(name);
          // Selecting first makes the typed text replace the name; otherwise "zeta" would be
          // inserted into "alpha".
          name->SelectAll();
          pelmaris::ui::testing::TypeText(name, typed);
        }
        pelmaris::ui::testing::Click(rename->FindWindow(IDOK));
      });
      ClickButton(dialog, COrganizeFavoritesDlg::IDC_RENAME);
    };
  };
  ControlPicture rename_shown;
  ControlPicture retyped_shown;
  // The trips build one file step by step: the default moves from beta to gamma, alpha becomes
  // zeta, and delta is added in front. Reordering them would break the expected lists.
  Run({
      {"organize unchanged", "Organize Favorites", nullptr, organize, organize_shown, nullptr, nullptr},
      {"rename shown and kept", "Organize Favorites", nullptr, organize, organize_shown, rename_alpha("", &rename_shown),
       nullptr},
      {"default moved by clicks", "Organize Favorites", nullptr, organize, organize_shown,
       [](wxDialog& dialog) {
         ClickTreeItem(dialog, COrganizeFavoritesDlg::IDC_TREE, "gamma");
         // Depends on the click above, since the button is disabled until an item is selected.
         ClickButton(dialog, COrganizeFavoritesDlg::IDC_MAKE_DEFAULT);
       },
       [this] { EXPECT_EQ(FavoriteNames(FavoritesPath()), (std::vector<CString>{u"alpha", u"beta", u"gamma*"})); }},
      {"renamed by typing", "Organize Favorites", nullptr, organize,
       {{COrganizeFavoritesDlg::IDC_TREE, "tree", wxString(), -1, -1, {"alpha", "beta", "gamma"}}},
       rename_alpha("zeta", &retyped_shown),
       [this] { EXPECT_EQ(FavoriteNames(FavoritesPath()), (std::vector<CString>{u"zeta", u"beta", u"gamma*"})); }},
      {"added by typing", "Add to Favorites", [this] { doc_->SetRowsAxis(u"[Store].[All Stores]", true); },
       [this] { doc_->OnAddToFavorites(); }, {{CAddToFavoritesDlg::IDC_NAME, "text", ""}},
       [](wxDialog& dialog) {
         auto* name = dialog.FindWindow(CAddToFavoritesDlg::IDC_NAME);
         pelmaris::ui::testing::Click(name);
         pelmaris::ui::testing::TypeText(name, "delta");
       },
       [this] {
         // Before the first name that sorts after it; a renamed favorite keeps its place.
         EXPECT_EQ(FavoriteNames(FavoritesPath()), (std::vector<CString>{u"delta", u"zeta", u"beta", u"gamma*"}));
         CCubeFavorites favorites;
         ASSERT_TRUE(favorites.Load(FavoritesPath()));
         // Entry 0 is the new delta, and its rows are those put on the document just before the
         // command, not the products of the favorites stored earlier.
         EXPECT_EQ(favorites.m_States.GetAt(0)->m_strRows, CString(u"[Store].[All Stores]"));
         EXPECT_EQ(doc_->GetStateName(), CString(u"delta"));
       }},
  });
  // Filled by the rename handlers during Run, so an empty text here would also reveal that a name
  // dialog did not open. The second is "alpha" too, as it was read before "zeta" was typed.
  EXPECT_EQ(rename_shown.text, "alpha");
  EXPECT_EQ(retyped_shown.text, "alpha");
}

TEST_F(BrowserCommandRoundTrip, WorkbookList) {
  // The list holds paths; the test creates no workbook under either of them.
  const CString first = CString((folder_ / "first.xlsx").string());
  const CString second = CString((folder_ / "second.xlsx").string());
  {
    CWorkbookList list;
    list.m_Workbooks.Add(std::make_unique<CWorkbook>(first, CTime(2021, 6, 5, 4, 3, 2)));
    list.m_Workbooks.Add(std::make_unique<CWorkbook>(second, WorkbookAddedTime()));
    ASSERT_TRUE(list.Save(WorkbooksPath()));
  }
  // Gives the setting a value of its own, so that Run notices if closing the dialog writes
  // something else over it.
  pelmaris::core::WriteProfileString(u"Settings", u"WorkbooksDefaultDirectory", CString(folder_.Path().string()) + u"/books/");
  const auto refresh = [this] { doc_->OnRefreshWorkbooks(); };
  // Remove is disabled because no row is selected yet, while Refresh All is available at once as
  // the list has entries.
  const std::vector<ControlPicture> shown{
      {CRefreshWorkbooksDlg::IDC_QUICK_REFRESH, "check", "no need to refresh field list (faster)", 0},
      {CRefreshWorkbooksDlg::IDC_LIST, "listctrl", wxString(), -1, -1, {pelmaris::ui::ToWx(first), pelmaris::ui::ToWx(second)}},
      {CRefreshWorkbooksDlg::IDC_REMOVE, "button", "Remove", -1, -1, {}, false},
      {CRefreshWorkbooksDlg::IDC_REFRESH_ALL, "button", "Refresh All", -1, -1, {}, true}};
  Run({
      {"closed unchanged", "Refresh Excel workbooks", nullptr, refresh, shown, nullptr, nullptr},
      {"first removed by clicks", "Refresh Excel workbooks", nullptr, refresh, shown,
       [](wxDialog& dialog) {
         auto* list = pelmaris::ui::KindOf<wxListCtrl>(dialog.FindWindow(CRefreshWorkbooksDlg::IDC_LIST));
         wxRect rect;
         list->GetItemRect(0, rect);
         // Aims at the first row's text, a little in from its left edge and halfway down, so that
         // the row gets selected and Remove becomes enabled.
         pelmaris::ui::testing::Click(list, rect.GetPosition() + wxPoint(20, rect.height / 2));
         pelmaris::ui::testing::Pump(100);
         ClickButton(dialog, CRefreshWorkbooksDlg::IDC_REMOVE);
       },
       [&] {
         CWorkbookList stored;
         ASSERT_TRUE(stored.Load(WorkbooksPath()));
         // The count is asserted before entry 0 is read. That the remaining path is the second one
         // shows that the selected row was removed, and not just some row.
         ASSERT_EQ(stored.GetCount(), 1);
         EXPECT_EQ(stored.GetAt(0)->m_strPath, second);
       }},
  });
}

}  // namespace

// The browser's window opening cubes: the cube of the command line opens at start and joins the
// recent list; each entry of Recent Cubes opens its own cube (path, caption, its favorite's
// layout) and a favorite added then goes to that cube's favorites file only; a cube that fails
// to open, gone from the recent list or damaged (File > Open), leaves the open one as it was,
// pivot and history included.
#include <algorithm>
#include <set>

#include <wx/textctrl.h>

#include "browser/document/AddToFavoritesDlg.h"
#include "browser/document/PelmarisReaderApp.h"
#include "browser/views/ui/tests/browser_window_test_support.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/core/tests/working_folder.h"
#include "platform/ui/testing/recent_files.h"
#include "platform/ui/testing/ribbon_menu.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;
using browser_window_test::PageHas;
using browser_window_test::PageText;

constexpr int kRecentCubesButton = 1;  // "Recent Cubes" shares its id with "Open..."

class BrowserOpenFilesTest : public browser_window_test::BrowserWindowTest {
 protected:
  // The program as started without a cube, on an empty recent list.
  void SetUp() override {
    BrowserWindowTest::SetUp();
    pelmaris::core::SetProfileName(kReaderProfileName);
    pelmaris::core::Registry::Current().DeleteKey(pelmaris::core::GetProfileKey(u"Recent File List"));
    Start({});
  }
  bool Start(std::vector<CString> arguments) {
    const bool started = browser_window_test::StartBrowser(std::move(arguments));
    app_ = browser_window_test::StartedApp();
    return started;
  }

  // A cube whose favorites file holds one default state named after the cube, with rows.
  CString WriteCube(const std::string& name, const CString& rows) {
    const CString cube = browser_test::BuildSalesCube(folder_, name + ".cub");
    CCubeFavorites favorites;
    auto state = std::make_unique<CCubeState>();
    state->m_strName = CString(name);
    state->m_bDefault = 1;
    state->m_nViewType = 1;
    state->m_strRows = rows;
    state->m_strColumns = u"##measures##";
    favorites.m_States.Add(std::move(state));
    EXPECT_TRUE(favorites.Save(cube + u".fv"));
    return cube;
  }
  CPelmarisReaderDoc& Doc() const { return *static_cast<CPelmarisReaderDoc*>(app_->GetDocTemplate()->GetDocument()); }
  void Show() {
    frame_ = static_cast<CMainFrame*>(app_->GetMainFrame());
    ui_testing::ShowAndWait(frame_);
  }
  void OpenRecent(const CString& path) {
    ASSERT_FALSE(
        ui_testing::PickInRibbonMenu(frame_->GetRibbon(), ID_FILE_OPEN, pelmaris::ui::ToWx(path), kRecentCubesButton).empty());
    ui_testing::Pump(300);
  }
  std::vector<CString> FavoriteNames(const CString& cube) const {
    CCubeFavorites favorites;
    EXPECT_TRUE(favorites.Load(cube + u".fv"));
    std::vector<CString> names;
    for (const auto& state : favorites.m_States) names.push_back(state->m_strName);
    return names;
  }

  browser_test::TempFolder folder_;
  pelmaris::ui::CWinAppEx* app_ = nullptr;
};

TEST_F(BrowserOpenFilesTest, CommandLineCubeOpensAtStartAndJoinsTheRecentList) {
  const CString cube = WriteCube("alpha", u"[Time].[All Time]");
  ASSERT_TRUE(Start({cube}));
  Show();
  EXPECT_EQ(Doc().GetPathName(), cube);
  EXPECT_EQ(frame_->GetTitle(), "alpha - Pelmaris Reader");
  EXPECT_EQ(Doc().GetRowsAxis(), CString(u"[Time].[All Time]"));
  EXPECT_EQ(app_->GetRecentFileList()->GetSize(), 8);
  EXPECT_EQ(ui_testing::RecentFiles(*app_), std::vector<CString>{cube});
  EXPECT_TRUE(Messages().empty());

  // The next start without a cube shows an empty window and still lists it.
  ASSERT_TRUE(Start({}));
  Show();
  EXPECT_TRUE(Doc().GetPathName().IsEmpty());
  EXPECT_EQ(ui_testing::RecentFiles(*app_), std::vector<CString>{cube});

  // A cube that cannot be opened ends the start after its message.
  const CString gone = CString((folder_ / "gone.cub").string());
  EXPECT_FALSE(Start({gone}));
  EXPECT_EQ(Messages(), std::vector<CString>{gone + u" was not found."});
}

TEST_F(BrowserOpenFilesTest, EachRecentCubeOpensItselfAndItsFavoritesGoToItsOwnFile) {
  const std::vector<std::string> names{"alpha", "beta", "gamma"};
  const std::vector<CString> rows{u"[Time].[All Time]", u"[Product].[All Products]", u"[Store].[All Stores]"};
  std::vector<CString> cubes;
  for (std::size_t cube_idx = 0; cube_idx < names.size(); ++cube_idx) cubes.push_back(WriteCube(names[cube_idx], rows[cube_idx]));
  for (const CString& cube : cubes) ASSERT_NE(app_->OpenDocumentFile(cube), nullptr);
  Show();

  // Every pick but the first takes an entry that moved since the last one.
  for (const int pick : {1, 0, 2, 1}) {
    const CString& cube = cubes[pick];
    SCOPED_TRACE(names[pick]);
    OpenRecent(cube);
    EXPECT_EQ(Doc().GetPathName(), cube);
    EXPECT_EQ(frame_->GetTitle(), names[pick] + " - Pelmaris Reader");
    EXPECT_EQ(Doc().GetRowsAxis(), rows[pick]);
    EXPECT_TRUE(ui_testing::PumpUntil(
        [&] { return frame_->GetRibbon().GetButtonText(ID_FAVORITES) == "Favorites: " + names[pick]; }, 5000))
        << frame_->GetRibbon().GetButtonText(ID_FAVORITES);
    const std::vector<CString> recent = ui_testing::RecentFiles(*app_);
    ASSERT_EQ(recent.size(), 3u);
    EXPECT_EQ(recent[0], cube);
    EXPECT_EQ(std::set<CString>(recent.begin(), recent.end()).size(), 3u);
  }

  ui_testing::WhenModal([](wxWindow* dialog) {
    static_cast<wxTextCtrl*>(dialog->FindWindow(CAddToFavoritesDlg::IDC_NAME))->SetValue("added");
    ui_testing::Click(dialog->FindWindow(IDOK));
  });
  Menu(ID_FAVORITES, "Add To Favorites...");
  for (std::size_t cube_idx = 0; cube_idx < cubes.size(); ++cube_idx) {
    SCOPED_TRACE(names[cube_idx]);
    std::set<CString> expected{CString(names[cube_idx])};
    if (cube_idx == 1) expected.insert(u"added");
    const std::vector<CString> stored = FavoriteNames(cubes[cube_idx]);
    EXPECT_EQ(std::set<CString>(stored.begin(), stored.end()), expected);
  }
}

TEST_F(BrowserOpenFilesTest, FailedOpenLeavesTheOpenCubeAsItWas) {
  const CString gone = WriteCube("gone", u"[Time].[All Time]");
  const CString beta = WriteCube("beta", u"[Product].[All Products]");
  const CString cut = CString((folder_ / "cut.cub").string());
  browser_test::WriteBytes(folder_ / "cut.cub", browser_test::ReadBytes(browser_test::PathOf(beta)).substr(0, 40));
  ASSERT_NE(app_->OpenDocumentFile(gone), nullptr);
  ASSERT_NE(app_->OpenDocumentFile(beta), nullptr);
  Show();
  std::filesystem::remove(browser_test::PathOf(gone));
  std::filesystem::remove(browser_test::PathOf(gone + u".fv"));
  // A pivot of the user's own, two steps into its history, on the grid.
  frame_->RouteCommand(ID_VIEW_TABLE);
  Doc().SetRowsAxis(u"[Store].[All Stores]", true);
  Doc().UpdateAllViews(nullptr);
  ASSERT_TRUE(PageHas(Grid(), "All Stores"));
  CPelmarisReaderDoc* const document = &Doc();
  const std::vector<pelmaris::core::DocumentView*> views = document->GetViews();
  const int history = Doc().GetHistoryCount();
  const std::string grid = PageText(Grid());

  const auto expect_as_it_was = [&] {
    EXPECT_EQ(&Doc(), document);
    EXPECT_EQ(Doc().GetPathName(), beta);
    EXPECT_EQ(frame_->GetTitle(), "beta - Pelmaris Reader");
    EXPECT_EQ(Doc().GetRowsAxis(), CString(u"[Store].[All Stores]"));
    EXPECT_EQ(Doc().GetHistoryCount(), history);
    EXPECT_EQ(Doc().m_Dimensions.GetSize(), 3);
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_EQ(Doc().GetViews(), views);
    ui_testing::Pump(300);
    EXPECT_EQ(PageText(Grid()), grid);
  };
  OpenRecent(gone);
  EXPECT_EQ(Messages(), std::vector<CString>{gone + u" was not found."});
  expect_as_it_was();
  const std::vector<CString> recent = ui_testing::RecentFiles(*app_);
  EXPECT_EQ(recent.front(), beta);
  EXPECT_EQ(std::find(recent.begin(), recent.end(), gone), recent.end());

  Services().ClearMessages();
  Services().QueueFileAnswer(pelmaris::ui::ToWx(cut));
  frame_->RouteCommand(ID_FILE_OPEN);
  ui_testing::Pump(300);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].Find(cut + u" could not be opened:\r\n"), 0) << Messages()[0].ToUtf8();
  expect_as_it_was();
  ui_testing::Screenshot("browser_after_failed_open");
}

// A cube named by a relative path, as `brisova "Łódź sub/foodmart.cub"` names it from the user's
// folder, is known by its whole path: its favorites, the recent list and the report handed to
// the dashboard name the file itself.
TEST_F(BrowserOpenFilesTest, ACubeOpenedByARelativePathIsKnownByItsWholePath) {
  std::filesystem::create_directories(folder_ / "Łódź sub");
  const CString cube = WriteCube("Łódź sub/foodmart", u"[Product].[All Products]");
  {
    const pelmaris::core::testing::WorkingFolder user_folder(folder_.Path());
    ASSERT_TRUE(Start({u"./Łódź sub/../Łódź sub/foodmart.cub"}));
  }
  Show();
  EXPECT_EQ(Doc().GetPathName(), cube);
  EXPECT_EQ(frame_->GetTitle(), "foodmart - Pelmaris Reader");
  EXPECT_EQ(Doc().GetRowsAxis(), CString(u"[Product].[All Products]"));
  EXPECT_EQ(ui_testing::RecentFiles(*app_), std::vector<CString>{cube});
  const std::vector<std::uint8_t> record = Doc().ClipboardReportRecord();
  const std::u16string& named = cube.Str();
  const std::string utf16le(reinterpret_cast<const char*>(named.data()), named.size() * 2);
  EXPECT_NE(std::string(record.begin(), record.end()).find(utf16le), std::string::npos);
}

}  // namespace

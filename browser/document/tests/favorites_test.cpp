// The favorites file and commands, with the dialogs answered by the headless runner.
#include <gtest/gtest.h>

#include "browser/document/AddToFavoritesDlg.h"
#include "browser/document/CommandIds.h"
#include "browser/document/OrganizeFavoritesDlg.h"
#include "browser/document/tests/browser_test_support.h"

namespace {

using browser_test::BrowserTest;
using browser_test::PathOf;
using browser_test::ReadBytes;
using pelmaris::core::GetHeadlessModalRunner;

// Answers the next Add to Favorites dialog with a name.
void AnswerName(const CString& name) {
  // Queue this before the command that opens the dialog, because the runner hands the answer over
  // while that dialog runs. The static_cast is unchecked, so the next dialog must really be a
  // CAddToFavoritesDlg.
  GetHeadlessModalRunner().QueueAnswer(
      IDOK, [name](CDialogLogic& logic) { static_cast<CAddToFavoritesDlg&>(logic).m_strName = name; });
}

// Each test works on its own cube. The tests reach the document through OnCommand, as a menu
// would, and then read the favorites file back from disk, so what they check is what was stored
// and not what the document holds in memory.
class FavoritesTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    cube_ = browser_test::BuildSalesCube(folder_);
    doc_ = OpenDocument(cube_);
  }
  CString FavoritesPath() const { return cube_ + u".fv"; }
  // Queues the name first, then runs the command whose dialog takes it.
  void Add(const CString& name) {
    AnswerName(name);
    doc_->OnCommand(ID_ADD_TO_FAVORITES);
  }
  // Lists the stored names in file order and marks the default with a star, so one comparison
  // covers order, names and default. A file that does not load fails the test here, even where an
  // empty list is expected.
  std::vector<CString> Names() const {
    CCubeFavorites favorites;
    EXPECT_TRUE(favorites.Load(FavoritesPath()));
    std::vector<CString> names;
    for (const auto& state : favorites.m_States) names.push_back(state->m_strName + (state->m_bDefault ? u"*" : u""));
    return names;
  }
  // Runs Organize with a change made in the dialog, then OK or Cancel.
  void Organize(int button, std::function<void(COrganizeFavoritesDlg&)> change) {
    GetHeadlessModalRunner().QueueAnswer(
        button, [change](CDialogLogic& logic) { change(static_cast<COrganizeFavoritesDlg&>(logic)); });
    doc_->OnCommand(ID_ORGANIZE_FAVORITES);
  }

  // Declared before doc_, so the document is destroyed before the folder that holds its files.
  browser_test::TempFolder folder_;
  CString cube_;
  std::unique_ptr<CPelmarisReaderDoc> doc_;
};

TEST_F(FavoritesTest, AddKeepsNameOrderAndOneDefault) {
  EXPECT_FALSE(doc_->GetCommandState(ID_ORGANIZE_FAVORITES)->enabled);
  // The order of adding differs from the expected order, so beta shows two rules at once: it sorts
  // last and yet keeps the default as the first one added. Alpha and alpha differ only in case and
  // stay two entries.
  for (const char16_t* name : {u"beta", u"Alpha", u"alpha"}) Add(name);
  EXPECT_EQ(Names(), (std::vector<CString>{u"Alpha", u"alpha", u"beta*"}));
  // Four bytes of magic, then the version, 3, as a little-endian 32-bit number.
  EXPECT_EQ(ReadBytes(PathOf(FavoritesPath())).substr(0, 8), std::string("\x21\x34\xFD\x09\x03\x00\x00\x00", 8));
  EXPECT_EQ(doc_->GetStateName(), CString(u"alpha"));
  EXPECT_EQ(doc_->GetFavoritesButtonText(), CString(u"Favorites: alpha"));
  EXPECT_TRUE(doc_->GetCommandState(ID_ORGANIZE_FAVORITES)->enabled);

  // Names are trimmed; a blank one is refused and nothing is stored.
  Add(u"  gamma \t");
  EXPECT_EQ(Names().back(), CString(u"gamma"));
  Add(u"   ");
  EXPECT_EQ(MessageTexts().back(), CString(u"That name is not valid."));
  // Four are the three added first and gamma; the blank name added none.
  EXPECT_EQ(Names().size(), 4u);
}

TEST_F(FavoritesTest, OlderFilesAndPairsSurvive) {
  {
    // Writes a version 2 file by hand: magic, version, state count, the state, then a count of
    // pairs with one key and its value. The block closes archive and file before Add opens the
    // same path.
    CFile file(FavoritesPath(), CFile::modeCreate | CFile::modeWrite);
    CArchive archive(&file, CArchive::store);
    CCubeState state;
    state.m_strName = u"old";
    state.m_strRows = u"[Store].[All Stores]";
    state.m_strSubrows = u"ignored in version 2";
    archive << kFavoritesMagic << std::int32_t{2} << std::int32_t{1};
    state.SerializeVersioned(archive, 2);
    archive << std::int32_t{1} << CString(u"owner") << CString(u"someone");
    archive.Close();
  }
  Add(u"new");
  CCubeFavorites favorites;
  ASSERT_TRUE(favorites.Load(FavoritesPath()));
  // The new favorite sorts before the old one, so the old one is now at index 1.
  ASSERT_EQ(favorites.m_States.GetSize(), 2);
  EXPECT_EQ(favorites.m_States.GetAt(1)->m_strName, CString(u"old"));
  // Version 2 has no place for the subrows, so the text set above was never written and reads back
  // empty.
  EXPECT_EQ(favorites.m_States.GetAt(1)->m_strSubrows, CString());
  EXPECT_EQ(favorites.m_States.GetAt(1)->m_strRows, CString(u"[Store].[All Stores]"));
  // Adding rewrote the whole file as version 3.
  EXPECT_EQ(ReadBytes(PathOf(FavoritesPath())).substr(4, 4), std::string("\x03\x00\x00\x00", 4));
  Organize(IDOK, [](COrganizeFavoritesDlg& dialog) {
    dialog.Select(1);
    dialog.OnMakeDefault();
  });
  CCubeFavorites organized;
  ASSERT_TRUE(organized.Load(FavoritesPath()));
  // The pair has now come through two rewrites, one by Add and one by Organize.
  EXPECT_EQ(*organized.m_Properties.Find(u"owner"), CString(u"someone"));
  EXPECT_EQ(Names(), (std::vector<CString>{u"new", u"old*"}));
}

TEST_F(FavoritesTest, OrganizeRenamesDeletesAndCancels) {
  for (const char16_t* name : {u"one", u"two"}) Add(name);
  ASSERT_EQ(doc_->GetStateName(), CString(u"two"));
  // Cancel leaves the file as it was.
  const std::string before = ReadBytes(PathOf(FavoritesPath()));
  // The deletion is made in the dialog's list and reaches the file only through OK.
  Organize(IDCANCEL, [](COrganizeFavoritesDlg& dialog) {
    dialog.Select(0);
    dialog.OnDelete();
  });
  EXPECT_EQ(ReadBytes(PathOf(FavoritesPath())), before);
  // Renaming the current favorite clears the state's name.
  Organize(IDOK, [](COrganizeFavoritesDlg& dialog) {
    EXPECT_FALSE(dialog.IsControlEnabled(COrganizeFavoritesDlg::IDC_RENAME));
    // Index 1 is "two", the favorite added last and so the current one.
    dialog.Select(1);
    EXPECT_TRUE(dialog.IsControlEnabled(COrganizeFavoritesDlg::IDC_RENAME));
    // Renaming opens a name dialog of its own while Organize is still running, so its answer has
    // to be queued from inside this callback.
    AnswerName(u"three");
    dialog.OnRename();
  });
  EXPECT_EQ(Names(), (std::vector<CString>{u"one*", u"three"}));
  EXPECT_EQ(doc_->GetStateName(), CString());
  // Deleting everything writes zero states and disables Organize.
  Organize(IDOK, [](COrganizeFavoritesDlg& dialog) {
    // The list shrinks with each deletion, so index 0 is the next item until none is left.
    while (!dialog.m_Items.empty()) {
      dialog.Select(0);
      dialog.OnDelete();
    }
  });
  EXPECT_TRUE(Names().empty());
  EXPECT_FALSE(doc_->GetCommandState(ID_ORGANIZE_FAVORITES)->enabled);
}

TEST_F(FavoritesTest, ApplyFavoriteCommand) {
  doc_->SetRowsAxis(u"[Product].[All Products]", true);
  doc_->SetViewType(1, true);
  // The favorite records the rows and view type set above; the rows are then changed so that
  // applying it has something to restore.
  Add(u"products");
  doc_->SetRowsAxis(u"[Store].[All Stores]", true);
  int shown = 0;
  services_.showView = [&shown](int view_type) { shown = view_type; };
  const int entries = doc_->GetHistoryCount();
  // The command's offset from ID_FAVORITE_FIRST is the index of the favorite. With one stored,
  // offset 1 finds nothing and the rows stay as they are.
  doc_->OnCommand(ID_FAVORITE_FIRST + 1);  // none there
  EXPECT_EQ(doc_->GetRowsAxis(), CString(u"[Store].[All Stores]"));
  doc_->OnCommand(ID_FAVORITE_FIRST);
  EXPECT_EQ(doc_->GetRowsAxis(), CString(u"[Product].[All Products]"));
  EXPECT_EQ(doc_->GetStateName(), CString(u"products"));
  // One entry more than before: applying the favorite added it, and the command without a favorite
  // added none.
  EXPECT_EQ(doc_->GetHistoryCount(), entries + 1);
  EXPECT_EQ(shown, 1);
  doc_->m_nCurrentFavoriteCommand = ID_FAVORITE_FIRST;
  RecordedCmdUI current(ID_FAVORITE_FIRST);
  RecordedCmdUI other(ID_FAVORITE_FIRST + 1);
  doc_->OnUpdateCommand(current);
  doc_->OnUpdateCommand(other);
  EXPECT_EQ(current.check, 1);
  // No value means that the check was never set for this command, which differs from being set to
  // 0.
  EXPECT_FALSE(other.check.has_value());
}

// Files this program did not write whole are read as far as they go and never written over.
TEST_F(FavoritesTest, DamagedFilesAreLeftUnchanged) {
  Add(u"good");
  const std::string good = ReadBytes(PathOf(FavoritesPath()));
  // Keeps magic and version, replaces the count at bytes 8 to 11 with 0x77359400, which is
  // 2,000,000,000, and leaves just 20 bytes of data behind it. The reader has to stop at the end
  // of the data whatever the count promises.
  std::string huge_count = good.substr(0, 8) + std::string("\x00\x94\x35\x77", 4) + good.substr(12, 20);
  std::string version4 = good;
  // Byte 4 is the low byte of the version.
  version4[4] = 4;
  const std::pair<const char*, std::string> files[] = {
      {"wrong magic", "\x22" + good.substr(1)},
      {"version 4", version4},
      {"truncated inside a state", good.substr(0, good.size() - 9)},
      {"two billion states", huge_count},
  };
  for (const auto& [label, bytes] : files) {
    SCOPED_TRACE(label);
    browser_test::WriteBytes(PathOf(FavoritesPath()), bytes);
    ui().ClearMessages();
    Add(u"more");
    EXPECT_EQ(ReadBytes(PathOf(FavoritesPath())), bytes);
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(MessageTexts()[0],
              u"The favorites file " + FavoritesPath() + u" could not be read; it was left unchanged.");
    ui().ClearMessages();
    Organize(IDOK, [](COrganizeFavoritesDlg&) {});
    EXPECT_EQ(ReadBytes(PathOf(FavoritesPath())), bytes);
    // Drops an answer that the command may not have used, so it cannot answer a dialog of the next
    // round.
    GetHeadlessModalRunner().Clear();
  }
  // The states read whole are still offered at open.
  browser_test::WriteBytes(PathOf(FavoritesPath()), good + std::string("\x05", 1));
  doc_->SetRowsAxis(u"[Product].[All Products]", true);
  ASSERT_TRUE(doc_->OnOpenDocument(cube_));
  EXPECT_EQ(doc_->GetStateName(), CString(u"good"));
}

TEST_F(FavoritesTest, FailedSaveIsReported) {
  // Removing the folder leaves no directory to write into, so the save fails while the document
  // stays open.
  const CString path = FavoritesPath();
  std::filesystem::remove_all(folder_.Path());
  Add(u"lost");
  EXPECT_EQ(MessageTexts().back(), u"Could not save " + path + u".");
  // The state takes the name even though the file could not be written.
  EXPECT_EQ(doc_->GetStateName(), CString(u"lost"));
}

}  // namespace

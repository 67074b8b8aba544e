// Palette values, the clipboard record and the palette dialog's list, with the clipboard and
// the colour chooser replaced by in-memory stand-ins.
#include <gtest/gtest.h>

#include "dashboard/shell/ColorPaletteDlg.h"
#include "platform/core/ui_services.h"

namespace {

std::vector<unsigned> ToVector(const CArray<unsigned>& colors) { return {colors.begin(), colors.end()}; }

CArray<unsigned> Colors(std::initializer_list<unsigned> values) {
  CArray<unsigned> colors;
  for (const unsigned value : values) colors.Add(value);
  return colors;
}

// The text is cut at each ";", and every piece gives a colour, even an empty one: "" gives one 0
// and "255;" gives 255 and 0. In " 12abc;;x" the first piece skips the blank and stops at the "a",
// giving 12, while the empty piece and "x" give 0.
TEST(Palette, ParseReadsEveryPiece) {
  const struct {
    const char16_t* value;
    std::vector<unsigned> colors;
  } cases[] = {
      {u"", {0}},
      {u"255", {255}},
      {u"255;", {255, 0}},
      {u"1;2;3", {1, 2, 3}},
      {u" 12abc;;x", {12, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.value).ToUtf8());
    CArray<unsigned> colors;
    ParsePalette(c.value, colors);
    EXPECT_EQ(ToVector(colors), c.colors);
  }
  EXPECT_EQ(JoinPalette(Colors({255, 65280, 16711680})), CString(u"255;65280;16711680"));
  // An empty list joins to empty text, yet parsing empty text gives one 0, so this case does not
  // survive a round trip.
  EXPECT_EQ(JoinPalette(Colors({})), CString());
}

TEST(Palette, ClipboardRecordBytesAndBadRecords) {
  const std::vector<std::uint8_t> record = MakePaletteRecord(Colors({0x00FF0000, 7}));
  // Little-endian 32-bit values: the byte count 12 (4 for the colour count and 2 * 4 for the
  // colours, not counting itself), the colour count 2, then the colours, so 0x00FF0000 is stored
  // as 0, 0, 0xFF, 0.
  const std::vector<std::uint8_t> expected = {12, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0xFF, 0, 7, 0, 0, 0};
  EXPECT_EQ(record, expected);

  CArray<unsigned> colors;
  EXPECT_TRUE(ReadPaletteRecord(record, colors));
  EXPECT_EQ(ToVector(colors), (std::vector<unsigned>{0x00FF0000, 7}));

  // Each block breaks a different rule. In the last one both colours are present, but its byte
  // count 8 covers the colour count and one colour only, so the stated count of 2 is refused.
  const std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {12, 0, 0},                                             // cut in the byte count
      {12, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0},                  // count beyond the block
      {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 1, 0, 0, 0},       // byte count beyond the block
      {8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0},       // negative count
      {8, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0},       // more colours than n bytes hold
  };
  for (const auto& block : bad) {
    SCOPED_TRACE(block.size());
    // Starts with a colour in it, to show that a failed read leaves the caller's array as it was.
    CArray<unsigned> untouched = Colors({5});
    EXPECT_FALSE(ReadPaletteRecord(block, untouched));
    EXPECT_EQ(ToVector(untouched), std::vector<unsigned>{5});
  }
}

// Runs the dialog on in-memory services: the lambdas read and write the fixture's members, so a
// test sets chosen_ to script the colour chooser and reads clipboard_text_ or offered_ to see what
// the dialog passed on. services_ is declared before dialog_ because dialog_ is constructed from
// it.
class PaletteDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    services_.hasPaletteRecord = [this] { return clipboard_.has_value(); };
    services_.paletteRecord = [this] { return clipboard_; };
    services_.putPaletteRecord = [this](const std::vector<std::uint8_t>& record, const CString& text) {
      clipboard_ = record;
      clipboard_text_ = text;
      return ClipboardPut::Done;
    };
    services_.chooseColor = [this](unsigned initial) {
      offered_ = initial;
      return chosen_;
    };
    // The colours are set before OnInitDialog so that the list starts with them.
    dialog_.m_colors = Colors({1, 2, 3});
    dialog_.OnInitDialog();
  }
  // The headless message store is shared by the tests, so it is emptied to keep one test's
  // messages out of the next.
  void TearDown() override { pelmaris::core::GetHeadlessUiServices().ClearMessages(); }

  CDashboardServices services_;
  CColorPaletteDlg dialog_{services_};
  std::optional<std::vector<std::uint8_t>> clipboard_;
  CString clipboard_text_;
  std::optional<unsigned> chosen_;
  // 99 is a value no test expects, so a check of offered_ fails if the chooser was never called.
  unsigned offered_ = 99;
};

TEST_F(PaletteDialog, CopyThenPasteDoublesTheList) {
  // clipboard_ is still empty here; copying alone must enable Paste, without another OnInitDialog.
  EXPECT_FALSE(dialog_.IsControlEnabled(IDC_PASTE_PALETTE));
  dialog_.OnCopyPalette();
  EXPECT_EQ(clipboard_text_, CString(u"1;2;3"));
  EXPECT_TRUE(dialog_.IsControlEnabled(IDC_PASTE_PALETTE));
  dialog_.OnPastePalette();
  EXPECT_EQ(ToVector(dialog_.GetListColors()), (std::vector<unsigned>{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(ToVector(dialog_.m_colors), (std::vector<unsigned>{1, 2, 3}));  // until OK
  ASSERT_TRUE(dialog_.OnOK());
  EXPECT_EQ(dialog_.m_colors.GetSize(), 6);
}

TEST_F(PaletteDialog, MovesStopAtTheEnds) {
  dialog_.SetCurSel(0);
  EXPECT_FALSE(dialog_.IsControlEnabled(IDC_MOVE_COLOR_UP));
  EXPECT_TRUE(dialog_.IsControlEnabled(IDC_MOVE_COLOR_DOWN));
  dialog_.OnMoveColorDown();
  EXPECT_EQ(ToVector(dialog_.GetListColors()), (std::vector<unsigned>{2, 1, 3}));
  // The selection follows the moved colour, so a second move would act on the same one.
  EXPECT_EQ(dialog_.GetCurSel(), 1);
  dialog_.SetCurSel(2);
  EXPECT_FALSE(dialog_.IsControlEnabled(IDC_MOVE_COLOR_DOWN));
  // Called although its button is disabled: the handler itself must leave the last colour in
  // place.
  dialog_.OnMoveColorDown();
  EXPECT_EQ(ToVector(dialog_.GetListColors()), (std::vector<unsigned>{2, 1, 3}));
  dialog_.OnMoveColorUp();
  EXPECT_EQ(ToVector(dialog_.GetListColors()), (std::vector<unsigned>{2, 3, 1}));
  dialog_.SetCurSel(-1);
  EXPECT_FALSE(dialog_.IsControlEnabled(IDC_MODIFY_COLOR));
  EXPECT_FALSE(dialog_.IsControlEnabled(IDC_DELETE_COLOR));
}

TEST_F(PaletteDialog, AddModifyDeleteAndDeleteAll) {
  chosen_ = 0x123456;
  dialog_.OnAddColor();
  // A new colour has no earlier value, so the chooser opens on 0; modifying offers the selected
  // colour instead, here 1.
  EXPECT_EQ(offered_, 0u);
  dialog_.SetCurSel(0);
  chosen_ = std::nullopt;  // Cancel in the colour dialog
  dialog_.OnModifyColor();
  EXPECT_EQ(offered_, 1u);
  dialog_.OnDeleteColor();
  // The cancelled change left colour 1 in place, and the deletion then removed it from index 0;
  // the added colour stands at the end.
  EXPECT_EQ(ToVector(dialog_.GetListColors()), (std::vector<unsigned>{2, 3, 0x123456}));

  // Each confirmation takes one queued answer, so it is queued before the call: No keeps the three
  // colours, Yes empties the list.
  pelmaris::core::GetHeadlessUiServices().QueueAnswer(IDNO);
  dialog_.OnDeleteAllColors();
  EXPECT_EQ(dialog_.GetListColors().GetSize(), 3);
  pelmaris::core::GetHeadlessUiServices().QueueAnswer(IDYES);
  dialog_.OnDeleteAllColors();
  ASSERT_TRUE(dialog_.OnOK());
  EXPECT_EQ(JoinPalette(dialog_.m_colors), CString());
  const auto messages = pelmaris::core::GetHeadlessUiServices().GetMessages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().text, CString(u"Are you sure you want to delete all colors in this palette ?"));
}

}  // namespace

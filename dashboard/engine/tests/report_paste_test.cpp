/*
 * Builds report records byte by byte, pastes them into a fresh document and checks what the new
 * reports look like. Record writes the fields through an archive and puts a byte count in front,
 * as PasteReportRecord expects them. The fixture supplies a temporary home and an initialised
 * document, and the tests then look at the returned report, the document's report list and the
 * headless message list.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/ReportPaste.h"
#include "dashboard/engine/tests/engine_test_support.h"
#include "platform/core/file.h"
#include "platform/core/ui_services.h"

namespace {

// The count in front covers the archive body alone and not its own four bytes, so a block is four
// bytes longer than the number it starts with.
std::vector<std::uint8_t> Record(std::int32_t viewKind, const CString& cube = u"/nowhere/sales.cub") {
  CMemFile memory;
  {
    CArchive ar(&memory, CArchive::store);
    ar << std::int32_t{1} << viewKind << cube << CString(u"SELECT FROM [Sales]");
    ar.Close();
  }
  const auto body = memory.Detach();
  std::vector<std::uint8_t> block(4);
  const std::uint32_t count = static_cast<std::uint32_t>(body.size());
  std::memcpy(block.data(), &count, 4);
  std::copy(body.begin(), body.end(), std::back_inserter(block));  // a range insert: GCC 12 misreads its bounds
  return block;
}

class Paste : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(doc_.OnNewDocument()); }
  // Declared before the document so that the home exists first and is destroyed last.
  TempHome home_;
  CDashboardDoc doc_;
};

TEST_F(Paste, NamesPositionsAndTypesOfFourPastes) {
  const struct {
    std::int32_t kind;
    const char16_t* name;
    const char16_t* position;
    const char* type;
  } expected[] = {
      {1, u"New Report", u"main_row1", "390"},
      {2, u"New Report (2)", u"main_row2", "391"},
      {3, u"New Report (3)", u"main_row3", "393"},
      {4, u"New Report (4)", u"main_row1", ""},
  };
  // All four pastes go into the same document, so the order of the rows matters: the second paste
  // finds "New Report" taken and becomes "New Report (2)", and the fourth is placed in main_row1
  // again.
  for (const auto& e : expected) {
    CMyReport* report = PasteReportRecord(doc_, Record(e.kind));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetValue(IDS_NAME), CString(e.name));
    EXPECT_EQ(report->GetValue(IDS_POSITION), CString(e.position));
    EXPECT_EQ(report->GetValue(IDS_REPORT_TYPE).ToUtf8(), e.type);
    EXPECT_EQ(report->GetValue(IDS_CUBE_PATH), CString(u"/nowhere/sales.cub"));
    EXPECT_EQ(doc_.m_pShownItem, report);
  }
  EXPECT_TRUE(doc_.IsModified());
}

TEST_F(Paste, NameTakenInAnotherCaseIsSkipped) {
  auto mine = std::make_unique<CMyReport>();
  mine->SetValue(IDS_NAME, u"new report");
  doc_.m_arrReports.Add(std::move(mine));
  CMyReport* report = PasteReportRecord(doc_, Record(1));
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->GetValue(IDS_NAME), CString(u"New Report (2)"));
}

TEST_F(Paste, DamagedRecordsCreateNoReportAndSaySo) {
  auto full = Record(1);
  // The first block has no count at all and the second only half of one.
  std::vector<std::vector<std::uint8_t>> damaged = {{}, {1, 0}, full};
  // The count still states the full length while the last three bytes are gone.
  damaged[2].resize(full.size() - 3);  // archive ends early
  auto too_long = full;
  too_long[0] = 0xFF;  // count larger than the block
  damaged.push_back(too_long);
  auto& headless = pelmaris::core::GetHeadlessUiServices();
  for (const auto& block : damaged) {
    // Cleared for each block, so the single message expected below belongs to this block.
    headless.ClearMessages();
    EXPECT_EQ(PasteReportRecord(doc_, block), nullptr);
    ASSERT_EQ(headless.GetMessages().size(), 1u);
    EXPECT_EQ(headless.GetMessages()[0].text, CString(u"The report on the clipboard is damaged."));
  }
  EXPECT_EQ(doc_.m_arrReports.GetSize(), 0);
}

}  // namespace

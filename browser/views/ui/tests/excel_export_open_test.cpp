// "Export to Excel" from the window: the workbook the script saved goes to the desktop's opener
// (the fixture's stub), and when no program can open it the user learns where it is.
#include <gtest/gtest.h>

#include "browser/views/ui/tests/browser_window_test_support.h"

namespace {

using browser_window_test::BrowserWindowTest;
using pelmaris::ui::testing::PumpUntil;
namespace fs = std::filesystem;

class ExcelExportOpenTest : public BrowserWindowTest {
 protected:
  // The grid of Store shown, then exported from the ribbon.
  fs::path Export() {
    CMainFrame& frame = Open(browser_test::BuildSalesCube(folder_));
    frame.RouteCommand(ID_VIEW_TABLE);
    doc_->SetRowsAxis(u"[Store].[All Stores]", true);
    doc_->UpdateAllViews(nullptr);
    EXPECT_TRUE(browser_window_test::PageHas(Grid(), "Mexico"));
    return ExportFromTheWindow();
  }

  browser_test::TempFolder folder_;
};

TEST_F(ExcelExportOpenTest, SavedWorkbookGoesToTheDesktopsOpener) {
  const fs::path workbook = Export();
  ASSERT_FALSE(workbook.empty());
  EXPECT_EQ(opener_->Opened(1, [] { pelmaris::ui::testing::Pump(20); }), workbook.string() + "\n");  // once, by the browser
  EXPECT_NE(browser_window_test::PackagePart(workbook, "xl/sharedStrings.xml").find("Mexico"), std::string::npos);
  EXPECT_TRUE(Messages().empty()) << Messages().front().ToUtf8();
  pelmaris::ui::testing::Screenshot("browser_after_export");
}

// An opener that finds no program: the workbook moves from the hidden temporary folder to the
// documents folder, and the message names it there.
TEST_F(ExcelExportOpenTest, WithoutAProgramTheMessageSaysWhereTheWorkbookIs) {
  opener_->SetBody("echo 'xdg-open: no method available for opening' >&2\nexit 3");
  const fs::path workbook = Export();
  ASSERT_FALSE(workbook.empty());
  ASSERT_TRUE(PumpUntil([&] { return !Messages().empty(); }, 10000));
  const fs::path kept = Documents() / workbook.filename();
  EXPECT_EQ(Messages(), (std::vector<CString>{u"No program could open the workbook. It was saved as:\r\n" +
                                              CString(kept.string())}));
  EXPECT_NE(browser_window_test::PackagePart(kept, "xl/sharedStrings.xml").find("Mexico"), std::string::npos);
  EXPECT_FALSE(fs::exists(fs::path(pelmaris::core::GetProductFolder().ToUtf8()) / "Temp" / workbook.filename()));
}

// The cube's own workbook, from a script run without //B, handed to a desktop whose program
// fails only after a while: the window goes on meanwhile, and then the user learns where the
// workbook is.
TEST_F(ExcelExportOpenTest, CubeInANewWorkbookWithoutAProgramSaysWhereItIs) {
  const fs::path go = Documents().parent_path() / "go";
  opener_->SetBody("n=0\nwhile [ ! -e '" + go.string() + "' ] && [ $n -lt 400 ]; do sleep 0.05; n=$((n+1)); done\nexit 4");
  Open(browser_test::BuildSalesCube(folder_));
  Menu(ID_EXCEL, "Open cube in new workbook");
  bool handled = false;
  frame_->CallAfter([&handled] { handled = true; });
  ASSERT_TRUE(PumpUntil([&] { return handled; }, 20000));
  EXPECT_TRUE(Messages().empty());
  std::ofstream(go).close();
  ASSERT_TRUE(PumpUntil([&] { return !Messages().empty(); }, 20000));
  const CString prefix = u"No program could open the workbook. It was saved as:\r\n";
  ASSERT_EQ(Messages().size(), 1u);
  ASSERT_EQ(Messages()[0].Left(prefix.GetLength()), prefix);
  const fs::path workbook = Messages()[0].Mid(prefix.GetLength()).ToUtf8();
  EXPECT_EQ(workbook.parent_path(), Documents());
  EXPECT_GT(fs::file_size(workbook), 0u);
  pelmaris::ui::testing::Screenshot("browser_cube_workbook_not_opened");
}

}  // namespace

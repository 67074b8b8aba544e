// The workbook script run by the real script host and its spreadsheet stand-in: "cube" makes a
// cube workbook, a refresh re-reads the cube into the listed workbooks.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "browser/document/CommandIds.h"
#include "browser/document/RefreshWorkbooksDlg.h"
#include "browser/document/tests/browser_test_support.h"
#include "platform/core/process.h"
#include "platform/core/tests/missing_peer.h"

namespace {

using browser_test::BrowserTest;
namespace fs = std::filesystem;

bool ScriptHostHasExcel() {
  browser_test::TempFolder folder;
  browser_test::WriteBytes(folder / "probe.vbs", "Set o = CreateObject(\"Excel.Application\")\r\nWScript.Quit 7\r\n");
  pelmaris::core::ProcessOptions options;
  options.argv = {CString(PELMARIS_BIN_DIR) + u"/cscript", u"//nologo", CString((folder / "probe.vbs").string())};
  options.stdout_file = CString((folder / "probe.out").string());
  options.stderr_to_stdout = true;
  pelmaris::core::Process host;
  return host.Start(options) && host.Wait() == 7;
}

std::vector<fs::path> Workbooks(const fs::path& folder) {
  std::vector<fs::path> found;
  if (!fs::exists(folder)) return found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".xlsx") found.push_back(entry.path());
  }
  return found;
}

class WorkbookScriptsTest : public BrowserTest {};

TEST_F(WorkbookScriptsTest, CubeWorkbookThenRefresh) {
  if (!ScriptHostHasExcel()) PELMARIS_MISSING_PEER("Excel.Application in the script host");
  browser_test::TempFolder folder;
  auto doc = OpenDocument(browser_test::BuildSalesCube(folder));
  const fs::path temp = browser_test::TestHome() / "data" / "Pelmaris" / "Temp";
  for (const fs::path& old : Workbooks(temp)) fs::remove(old);

  // "cube" does not wait: the workbook appears when the host ends (bounded poll, no timing).
  doc->OnCommand(ID_OPEN_CUBE_IN_NEW_WORKBOOK);
  std::vector<fs::path> made;
  for (int attempt = 0; attempt < 600 && made.empty(); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    made = Workbooks(temp);
  }
  ASSERT_EQ(made.size(), 1u) << "no cube workbook in " << temp;
  const fs::path book = folder / "book.xlsx";
  fs::copy_file(made[0], book);
  const auto before = browser_test::ReadBytes(book);

  for (bool quick : {true, false}) {
    SCOPED_TRACE(quick ? "quick2" : "full");
    pelmaris::core::GetHeadlessModalRunner().QueueAnswer(IDOK, [&book, quick](CDialogLogic& logic) {
      auto& dialog = static_cast<CRefreshWorkbooksDlg&>(logic);
      dialog.AddPaths({CString(book.string())});
      dialog.m_bQuickRefresh = quick;
    });
    fs::last_write_time(book, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto stamp = fs::last_write_time(book);
    doc->OnCommand(ID_REFRESH_WORKBOOKS);  // waits for the host
    EXPECT_GT(fs::last_write_time(book), stamp);
    EXPECT_FALSE(browser_test::ReadBytes(book).empty());
  }
  CWorkbookList listed;
  ASSERT_TRUE(listed.Load(doc->GetWorkbookListPath()));
  EXPECT_EQ(listed.GetCount(), 1);
  EXPECT_FALSE(before.empty());
}

}  // namespace

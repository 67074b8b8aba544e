// A "clipboard" start that opened a file first: the browser's report goes into the first new
// dashboard, made with New, and into no later one.
#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <cstring>
#include <filesystem>

#include "dashboard/engine/ReportPaste.h"
#include "dashboard/shell/DashboardAppState.h"
#include "dashboard/shell/ui/tests/dashboard_window_test.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/ui/clipboard_guard.h"
#include "platform/ui/wx_text.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

// The browser's report record: a bar report of some cube.
void PutReportOnClipboard() {
  CMemFile memory;
  {
    CArchive ar(&memory, CArchive::store);
    ar << std::int32_t{1} << std::int32_t{3} << CString(u"/nowhere/sales.cub") << CString(u"SELECT FROM [sales]");
    ar.Close();
  }
  const auto body = memory.Detach();
  std::vector<std::uint8_t> block(4);
  const auto count = static_cast<std::uint32_t>(body.size());
  std::memcpy(block.data(), &count, 4);
  block.insert(block.end(), body.begin(), body.end());
  pelmaris::ui::ClipboardGuard locker;
  ASSERT_FALSE(!locker);
  auto* data = new wxCustomDataObject(wxDataFormat(pelmaris::ui::ToWx(kClipboardReportFormat)));
  data->SetData(block.size(), block.data());
  wxTheClipboard->SetData(data);
}

class ClipboardStartTest : public DashboardWindowTest {};

TEST_F(ClipboardStartTest, FirstNewAfterOpeningAFilePastesTheReport) {
  const std::string folder = ui_testing::TestHome() + "/clipboard_start";
  std::filesystem::create_directories(folder);
  path_ = CString(folder + "/opened.dashboard");
  {
    CDashboardDoc doc;
    doc.OnNewDocument();
    ASSERT_TRUE(doc.OnSaveDocument(path_));
  }
  PutReportOnClipboard();
  // As "dashboard /clipboard opened.dashboard" leaves it: the file open, the paste pending.
  GetDashboardAppState().m_bClipboardStart = true;
  Open();
  EXPECT_EQ(Doc().m_arrReports.GetSize(), 0);

  ClickRibbon(ID_FILE_NEW);
  ASSERT_TRUE(ui_testing::PumpUntil([&] { return Doc().m_arrReports.GetSize() == 1; }, 10000));
  EXPECT_TRUE(Doc().GetPathName().IsEmpty());
  EXPECT_FALSE(GetDashboardAppState().m_bClipboardStart);

  Doc().SetModifiedFlag(false);
  ClickRibbon(ID_FILE_NEW);
  ui_testing::Pump(300);
  EXPECT_EQ(Doc().m_arrReports.GetSize(), 0);
}

}  // namespace

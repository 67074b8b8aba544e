// The dashboard's window opening dashboards: each entry of Recent Dashboards opens its own
// dashboard (path, caption and reports) and Save then writes that file only; a dashboard that
// fails to open, gone from the recent list or damaged (as File > Open opens it), leaves the
// open one as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <set>

#include <wx/filefn.h>

#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/TaskRequest.h"
#include "dashboard/resources/DashboardStrings.h"
#include "dashboard/shell/ui/tests/dashboard_window_test.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/tests/working_folder.h"
#include "platform/ui/testing/recent_files.h"
#include "platform/ui/wx_text.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

std::string ReadBytes(const CString& path) {
  std::ifstream in(path.ToUtf8(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DashboardOpenFilesTest : public DashboardWindowTest {
 protected:
  void SetUp() override {
    app_ = pelmaris::ui::CWinAppEx::Get();
    app_->GetUiServices().ClearMessages();
    app_->LoadStdProfileSettings(8);
    app_->AddDocTemplate(nullptr);
    app_->AddDocTemplate(CDashboardApp::MakeDocTemplate(WindowedServices()));
    folder_ = ui_testing::TestHome() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(folder_);
  }

  // A dashboard with one table report named after the file.
  CString WriteDashboard(const std::string& name) {
    const CString path(folder_ + "/" + name + ".dashboard");
    CDashboardDoc doc;
    doc.OnNewDocument();
    auto report = std::make_unique<CMyReport>();
    report->SetValue(IDS_NAME, CString(name));
    report->SetValue(IDS_REPORT_TYPE, LoadDashboardString(IDS_TABLE_REPORT));
    doc.m_arrReports.Add(std::move(report));
    EXPECT_TRUE(doc.OnSaveDocument(path));
    return path;
  }

  CString ReportName() const { return Doc().m_arrReports.GetSize() ? Doc().m_arrReports[0]->GetValue(IDS_NAME) : CString(); }
  bool TreeShows(const wxString& report) const { return FindChild(&Tree(), Tree().GetRootItem(), report).IsOk(); }
  void OpenRecent(const CString& path) {
    ASSERT_FALSE(PickRecent(pelmaris::ui::ToWx(path)).empty());
    ui_testing::Pump(300);
  }

  std::string folder_;
};

TEST_F(DashboardOpenFilesTest, EachRecentDashboardOpensItselfAndSaveWritesOnlyIt) {
  const std::vector<std::string> names{"alpha", "beta", "gamma"};
  std::vector<CString> paths;
  for (const std::string& name : names) paths.push_back(WriteDashboard(name));
  for (const CString& path : paths) ASSERT_NE(app_->OpenDocumentFile(path), nullptr);
  ui_testing::ShowAndWait(&Frame());

  // Every pick but the first takes an entry that moved since the last one.
  for (const int pick : {1, 0, 2, 1}) {
    const CString& path = paths[pick];
    SCOPED_TRACE(names[pick]);
    OpenRecent(path);
    EXPECT_EQ(Doc().GetPathName(), path);
    EXPECT_EQ(Frame().GetTitle(), names[pick] + " - Pelmaris Dashboard");
    EXPECT_EQ(ReportName(), CString(names[pick]));
    EXPECT_TRUE(TreeShows(names[pick]));
    const std::vector<CString> recent = ui_testing::RecentFiles(*app_);
    ASSERT_EQ(recent.size(), 3u);
    EXPECT_EQ(recent[0], path);
    EXPECT_EQ(std::set<CString>(recent.begin(), recent.end()).size(), 3u);
  }

  std::vector<std::string> before;
  for (const CString& path : paths) before.push_back(ReadBytes(path));
  Doc().m_arrReports[0]->SetValue(IDS_NAME, u"edited");
  Doc().SetModifiedFlag(true);
  ClickRibbon(ID_FILE_SAVE);
  ASSERT_TRUE(ui_testing::PumpUntil([&] { return !Doc().IsModified(); }, 5000));
  for (std::size_t file_idx = 0; file_idx < paths.size(); ++file_idx) {
    SCOPED_TRACE(names[file_idx]);
    EXPECT_EQ(ReadBytes(paths[file_idx]) == before[file_idx], file_idx != 1);
  }
  CDashboardDoc reread;
  ASSERT_TRUE(OpenDocumentForTask(reread, paths[1]));
  ASSERT_EQ(reread.m_arrReports.GetSize(), 1);
  EXPECT_EQ(reread.m_arrReports[0]->GetValue(IDS_NAME), CString(u"edited"));
}

TEST_F(DashboardOpenFilesTest, FailedOpenLeavesTheOpenDashboardAsItWas) {
  const CString gone = WriteDashboard("gone");
  const CString beta = WriteDashboard("beta");
  const std::string whole = ReadBytes(beta);
  const CString cut(folder_ + "/cut.dashboard");
  std::ofstream(cut.ToUtf8(), std::ios::binary) << whole.substr(0, whole.size() / 2);
  ASSERT_NE(app_->OpenDocumentFile(gone), nullptr);
  ASSERT_NE(app_->OpenDocumentFile(beta), nullptr);
  ui_testing::ShowAndWait(&Frame());
  std::filesystem::remove(gone.ToUtf8());
  SelectReport(0);
  // Unsaved work the user chose not to save for the file that then fails.
  Doc().m_arrReports[0]->SetValue(IDS_NAME, u"unsaved");
  Doc().SetModifiedFlag(true);
  CDashboardDoc* const document = &Doc();
  CPropertyArray* const shown = Doc().m_pShownItem;
  const std::vector<pelmaris::core::DocumentView*> views = document->GetViews();

  const auto expect_as_it_was = [&] {
    EXPECT_EQ(&Doc(), document);
    EXPECT_EQ(Doc().GetPathName(), beta);
    EXPECT_EQ(Frame().GetTitle(), "beta - Pelmaris Dashboard");
    EXPECT_EQ(ReportName(), CString(u"unsaved"));
    EXPECT_TRUE(Doc().IsModified());
    EXPECT_EQ(Doc().GetViews(), views);
    EXPECT_EQ(Doc().m_pShownItem, shown);
    EXPECT_TRUE(TreeShows("beta"));
  };
  auto& services = app_->GetUiServices();
  services.ClearMessages();
  services.QueueAnswer(IDNO);  // "Save changes to beta?"
  OpenRecent(gone);
  ASSERT_EQ(services.GetMessages().size(), 2u);
  EXPECT_NE(services.GetMessages()[1].text.Find(u"gone.dashboard"), -1) << services.GetMessages()[1].text.ToUtf8();
  expect_as_it_was();
  const std::vector<CString> recent = ui_testing::RecentFiles(*app_);
  EXPECT_EQ(recent.front(), beta);
  EXPECT_EQ(std::find(recent.begin(), recent.end(), gone), recent.end());

  services.ClearMessages();
  services.QueueAnswer(IDNO);
  // What File > Open does once its dialog has answered (the test application has no handler).
  EXPECT_EQ(app_->OpenDocumentFile(cut), nullptr);
  ASSERT_EQ(services.GetMessages().size(), 2u);
  expect_as_it_was();
  ui_testing::Screenshot("dashboard_after_failed_open");
}

TEST_F(DashboardOpenFilesTest, ANewDashboardSavedAsSalesIsADashboardFileTheOpenDialogShows) {
  ASSERT_NE(app_->OpenDocumentFile(WriteDashboard("first")), nullptr);
  ui_testing::ShowAndWait(&Frame());
  ClickRibbon(ID_FILE_NEW);
  ASSERT_TRUE(Doc().GetPathName().IsEmpty());
  auto& services = app_->GetUiServices();
  services.ClearMessages();
  // The name as the user types it into the Save As dialog.
  services.QueueFileAnswer(wxString::FromUTF8(folder_ + "/Sales"));
  ClickRibbon(ID_FILE_SAVE);
  const CString saved(folder_ + "/Sales.dashboard");
  ASSERT_TRUE(ui_testing::PumpUntil([&] { return Doc().GetPathName() == saved; }, 5000)) << Doc().GetPathName().ToUtf8();
  EXPECT_TRUE(std::filesystem::is_regular_file(saved.ToUtf8()));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/Sales"));
  EXPECT_EQ(Frame().GetTitle(), "Sales - Pelmaris Dashboard");

  services.QueueFileAnswer(pelmaris::ui::ToWx(saved));
  OpenDashboard();
  const auto requests = services.GetFileRequests();
  ASSERT_FALSE(requests.empty());
  const wxString shown = requests.back().wildcard.AfterFirst('|').BeforeFirst('|');
  EXPECT_TRUE(wxMatchWild(shown, "Sales.dashboard")) << shown;
  EXPECT_EQ(Doc().GetPathName(), saved);
}

// The page the open renders names the dashboard opened, as a double-click opens it: not
// "Untitled", nor the dashboard open before it.
TEST_F(DashboardOpenFilesTest, TheOpenedDashboardsPageNamesIt) {
  const std::vector<std::string> names{"Łódź sales", "Q3_50% plan"};
  for (const std::string& name : names) {
    CDashboardDoc doc;
    doc.OnNewDocument();
    doc.m_dashboard.SetValue(IDS_TEMPLATE, u"<p>[pelmarisvariable:projectname]</p>");
    ASSERT_TRUE(doc.OnSaveDocument(CString(folder_ + "/" + name + ".dashboard")));
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_NE(app_->OpenDocumentFile(CString(folder_ + "/" + name + ".dashboard")), nullptr);
    ui_testing::ShowAndWait(&Frame());
    const wxString page = PreviewTextWith(wxString::FromUTF8(name));
    EXPECT_EQ(page.Strip(wxString::both), wxString::FromUTF8(name));
  }
}

// The dashboard a task request names: the first entry of the file.
CString RequestedDashboard(const CString& request) {
  CFile file(request, CFile::modeRead);
  CArchive ar(&file, CArchive::load);
  CString dashboard;
  ar >> dashboard;
  return dashboard;
}

// A dashboard named by a relative path, as `dashboard "Łódź dash/rt.dashboard"` names it from the
// user's folder, is known by its whole path: the recent list and a task request name the file
// itself, and the recent entry opens it from any other folder.
TEST_F(DashboardOpenFilesTest, ADashboardOpenedByARelativePathIsKnownByItsWholePath) {
  std::filesystem::create_directories(folder_ + "/Łódź dash");
  const CString whole = WriteDashboard("Łódź dash/rt");
  const CString other = WriteDashboard("other");
  {
    const pelmaris::core::testing::WorkingFolder user_folder(folder_);
    ASSERT_NE(app_->OpenDocumentFile(u"./Łódź dash/../Łódź dash/rt.dashboard"), nullptr);
  }
  ui_testing::ShowAndWait(&Frame());
  EXPECT_EQ(Doc().GetPathName(), whole);
  EXPECT_EQ(Frame().GetTitle(), "rt - Pelmaris Dashboard");
  EXPECT_EQ(ui_testing::RecentFiles(*app_).front(), whole);
  const CString request = CreateTaskFile(&Doc(), TaskMap());
  ASSERT_FALSE(request.IsEmpty());
  EXPECT_EQ(RequestedDashboard(request), whole);

  ASSERT_NE(app_->OpenDocumentFile(other), nullptr);
  const pelmaris::core::testing::WorkingFolder elsewhere("/");
  OpenRecent(whole);
  EXPECT_EQ(Doc().GetPathName(), whole);
  EXPECT_EQ(ReportName(), CString(u"Łódź dash/rt"));
  ui_testing::Screenshot("dashboard_opened_by_relative_path");
}

}  // namespace

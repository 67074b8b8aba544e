// A task request for a cube with no project file beside it, in the windowed program: after the
// message the open-file dialog asks for the project, and the chosen file goes into the request.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/TaskRequest.h"
#include "dashboard/shell/ui/tests/dashboard_window_test.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/ui/wx_text.h"

namespace {

namespace ui_testing = pelmaris::ui::testing;

// The project paths a request file holds.
std::vector<CString> RequestProjects(const CString& path) {
  CFile file(path, CFile::modeRead);
  CArchive ar(&file, CArchive::load);
  CString dashboard;
  std::int32_t count = 0;
  // The fields are read in the order they lie in the file; the dashboard path is read just to get
  // past it to the count.
  ar >> dashboard >> count;
  std::vector<CString> projects(static_cast<std::size_t>(count));
  for (CString& project : projects) ar >> project;
  return projects;
}

class ProjectChooserTest : public DashboardWindowTest {};

TEST_F(ProjectChooserTest, AMissingProjectIsAskedForWithTheFileDialog) {
  const std::string folder = ui_testing::TestHome() + "/chooser";
  std::filesystem::create_directories(folder);
  path_ = CString(folder + "/lost.dashboard");
  {
    CDashboardDoc doc;
    doc.OnNewDocument();
    auto report = std::make_unique<CMyReport>();
    // Neither lost.cub nor lost.cubproj is ever created, so the search beside the cube finds
    // nothing.
    report->SetValue(IDS_CUBE_PATH, CString(folder + "/lost.cub"));
    doc.m_arrReports.Add(std::move(report));
    ASSERT_TRUE(doc.OnSaveDocument(path_));
  }
  const std::string project = folder + "/elsewhere.cubproj";
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before the window opens. It lies in the cube's folder but under another base name, so it does
  // not count as the cube's project.
  std::ofstream(project) << "project";
  Open();
  auto& services = app_->GetUiServices();
  services.ClearMessages();
  // The answer must be queued before CreateTaskFile, which asks for the file during the call and
  // returns once the request is written.
  services.QueueFileAnswer(wxString::FromUTF8(project));

  const CString request = CreateTaskFile(&Doc(), TaskMap());
  ASSERT_FALSE(request.IsEmpty());
  const auto asked = services.GetFileRequests();
  ASSERT_EQ(asked.size(), 1u) << "the open-file dialog asks for the project";
  EXPECT_TRUE(asked.back().open);
  // The suggested name is the cube's path with the project extension: lost.cub gives lost.cubproj.
  EXPECT_EQ(asked.back().default_name, wxString::FromUTF8(folder + "/lost.cubproj"));
  EXPECT_TRUE(asked.back().wildcard.StartsWith("Cube projects (*.cubproj)|*.cubproj"));
  const auto messages = services.GetMessages();
  ASSERT_EQ(messages.size(), 1u) << "one message before the dialog, none after a choice";
  // Position 0 means the message begins with this sentence; what follows it is left open.
  EXPECT_TRUE(messages[0].text.Find(u"Could not find the project file for this cube:") == 0);
  EXPECT_EQ(RequestProjects(request), std::vector<CString>{CString(project)});
}

}  // namespace

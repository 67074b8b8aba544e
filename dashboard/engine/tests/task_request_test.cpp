/*
 * Writes task files for a document and reads them back field by field. ReadRequest follows the
 * file's order: the dashboard path, a count with the project paths, then a count with the key and
 * value pairs. The tests vary which project files lie beside the cube and check which of them is
 * listed, how often the user is asked for a missing one, and who may read the file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/TaskRequest.h"
#include "dashboard/engine/tests/engine_test_support.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/ui_services.h"

namespace {

struct Request {
  CString dashboard;
  std::vector<CString> projects;
  std::vector<std::pair<CString, CString>> entries;
};

// The reads must keep the order in which the file was written, since the archive carries no field
// names.
Request ReadRequest(const CString& path) {
  Request request;
  CFile file(path, CFile::modeRead);
  CArchive ar(&file, CArchive::load);
  ar >> request.dashboard;
  std::int32_t count = 0;
  ar >> count;
  for (int i = 0; i < count; ++i) {
    CString project;
    ar >> project;
    request.projects.push_back(project);
  }
  ar >> count;
  for (int i = 0; i < count; ++i) {
    CString key;
    CString value;
    ar >> key >> value;
    request.entries.emplace_back(key, value);
  }
  // One more byte is asked for and none may come; count merely serves as the buffer here.
  EXPECT_EQ(ar.Read(&count, 1), 0u) << "nothing after the entries";
  return request;
}

TEST(TaskRequest, TwoReportsOnOneCubeWriteItsProjectOnceCubprojFirst) {
  TempHome home;
  // Both project files exist beside the cube, so the result below shows which ending is preferred.
  WriteBytes(home.File("sales.cubproj"), "p");
  WriteBytes(home.File("sales.olap"), "o");
  CDashboardDoc doc;
  doc.SetPathName(home.File("sales.dashboard"), false);
  for (int i = 0; i < 2; ++i) {
    auto report = std::make_unique<CMyReport>();
    report->SetValue(IDS_CUBE_PATH, home.File("sales.cub"));
    doc.m_arrReports.Add(std::move(report));
  }
  TaskMap task;
  task.SetAt(u"typetask", u"ftp");
  task.SetAt(u"password", u"pw");
  const CString path = CreateTaskFile(&doc, task);
  ASSERT_FALSE(path.IsEmpty());
  EXPECT_EQ(path.Right(11), CString(u".createtask"));
  struct stat info {};
  ASSERT_EQ(::stat(path.ToUtf8().c_str(), &info), 0);
  // The password entry can be read back from the file as it was given, and mode 0600 leaves the
  // file to its owner.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const Request request = ReadRequest(path);
  EXPECT_EQ(request.dashboard, home.File("sales.dashboard"));
  EXPECT_EQ(request.projects, std::vector<CString>{home.File("sales.cubproj")});
  // Entries are compared in the order in which they were set in the map.
  const std::vector<std::pair<CString, CString>> entries{{u"typetask", u"ftp"}, {u"password", u"pw"}};
  EXPECT_EQ(request.entries, entries);

  // The .olap project is taken once the .cubproj file is gone.
  std::filesystem::remove(home.Path() / "sales.cubproj");
  EXPECT_EQ(ReadRequest(CreateTaskFile(&doc, task)).projects, std::vector<CString>{home.File("sales.olap")});
}

TEST(TaskRequest, NoReportsWriteCountZeroAndAMissingProjectAsksOncePerReport) {
  TempHome home;
  CDashboardDoc doc;
  doc.SetPathName(home.File("d.dashboard"), false);
  EXPECT_TRUE(ReadRequest(CreateTaskFile(&doc, TaskMap())).projects.empty());

  for (int i = 0; i < 2; ++i) {
    auto report = std::make_unique<CMyReport>();
    report->SetValue(IDS_CUBE_PATH, home.File("lost.cub"));
    doc.m_arrReports.Add(std::move(report));
  }
  int asked = 0;
  CDashboardServices services;
  // Returning nullopt stands for a cancelled dialog. The suggested path is the cube's own with its
  // ending changed, lost.cub becoming lost.cubproj.
  services.chooseProjectFile = [&](const CString& initial) -> std::optional<CString> {
    EXPECT_EQ(initial, home.File("lost.cubproj"));
    ++asked;
    return std::nullopt;
  };
  doc.SetServices(services);
  auto& headless = pelmaris::core::GetHeadlessUiServices();
  headless.ClearMessages();
  EXPECT_TRUE(ReadRequest(CreateTaskFile(&doc, TaskMap())).projects.empty());
  EXPECT_EQ(asked, 2) << "a cancelled choice asks again for the next report";
  // The list was cleared just before, so all four messages come from this one CreateTaskFile call
  // for two reports.
  EXPECT_EQ(headless.GetMessages().size(), 4u);
}

}  // namespace

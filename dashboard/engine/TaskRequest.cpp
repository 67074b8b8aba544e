#include "dashboard/engine/TaskRequest.h"

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/SharedHelpers.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/private_file.h"
#include "platform/core/process.h"
#include "platform/core/program_folder.h"
#include "platform/core/ui_services.h"

namespace {

void FindProjectOf(CDashboardDoc* document, const CString& cube) {
  CString stored;
  if (document->m_mapCubeProjects.Lookup(cube, stored)) {
    if (pelmaris::core::FileExists(stored)) return;
    document->m_mapCubeProjects.RemoveKey(cube);
  }
  CString cubproj;
  CString olap;
  const int dot = cube.ReverseFind(u'.');
  if (dot > 0) {
    cubproj = cube.Left(dot) + u".cubproj";
    olap = cube.Left(dot) + u".olap";
  }
  for (const CString& candidate : {cubproj, olap}) {
    if (pelmaris::core::FileExists(candidate)) {
      document->m_mapCubeProjects.SetAt(cube, candidate);
      return;
    }
  }
  AfxMessageBox(u"Could not find the project file for this cube:\r\n" + cube +
                u"\r\n\r\nIt is required to create the new task. Please select the project file manually.");
  if (const std::optional<CString> chosen = document->GetServices().chooseProjectFile(cubproj)) {
    document->m_mapCubeProjects.SetAt(cube, *chosen);
    return;
  }
  AfxMessageBox(u"It will not be possible to rebuild this cube in the scheduled task:\r\n" + cube);
}

// A failed start is silent; a started program runs on by itself.
bool StartSibling(const CString& name, const std::vector<CString>& arguments) {
  std::vector<CString> argv = {pelmaris::core::GetSiblingProgramPath(name)};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return pelmaris::core::StartDetached(argv);
}

}  // namespace

void FindCubeProjects(CDashboardDoc* document) {
  for (int i = 0; i < document->m_arrReports.GetSize(); ++i) {
    FindProjectOf(document, document->m_arrReports[i]->GetValue(IDS_CUBE_PATH));
  }
}

CString CreateTaskFile(CDashboardDoc* document, const TaskMap& task) {
  const CString path = document->m_strTempFolder + u"/" + CreateGuidString() + CString(kTaskRequestExtension);
  CMemFile file;
  CArchive ar(&file, CArchive::store, 4096);
  ar << document->GetPathName();
  FindCubeProjects(document);
  ar << static_cast<std::int32_t>(document->m_mapCubeProjects.GetCount());
  for (const auto& [cube, project] : document->m_mapCubeProjects) ar << project;
  ar << static_cast<std::int32_t>(task.GetCount());
  for (const auto& [key, value] : task) ar << key << value;
  ar.Close();
  // Created private and exclusive: the request holds the task's password.
  const std::vector<std::uint8_t>& bytes = file.Bytes();
  const std::string_view request(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return pelmaris::core::WriteNewPrivateFile(path, request) ? path : CString();
}

void CreateTaskRequest(CDashboardDoc* document, const TaskMap& task) {
  const CString path = CreateTaskFile(document, task);
  // No task program takes a request it was never started on, and the request holds the password.
  if (!path.IsEmpty() && !StartSibling(u"task", {path})) ::unlink(path.ToUtf8().c_str());
}

void LaunchBrowser() {
  const CString path = pelmaris::core::GetSiblingProgramPath(u"brisova");
  if (!pelmaris::core::FindSiblingProgram(u"brisova")) {
    AfxMessageBox(u"Could not find:\r\n" + path);
    return;
  }
  StartSibling(u"brisova", {});
}

void LaunchDesigner() { StartSibling(u"tarnwick", {}); }

void LaunchTaskProgram() { StartSibling(u"task", {}); }

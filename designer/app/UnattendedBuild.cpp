#include "designer/app/UnattendedBuild.h"

#include <filesystem>

#include "designer/cube_build/CubeScriptRun.h"
#include "designer/shell/HeadlessDesignerServices.h"
#include "designer/sources/PathParts.h"
#include "platform/core/exceptions.h"
#include "platform/core/ui_services.h"

namespace {

CString AbsolutePath(const CString& path) {
  std::error_code error;
  const auto absolute = std::filesystem::absolute(std::filesystem::path(path.ToUtf8()), error);
  return error ? path : CString(absolute.lexically_normal().string());
}

}  // namespace

int RunUnattendedBuild(const CMyCommandLineInfo& info) {
  // Nobody is there to answer: every message goes to the log, or to standard error.
  auto& ui = pelmaris::core::GetHeadlessUiServices();
  pelmaris::core::UiServices::SetCurrent(&ui);
  if (!info.m_strLogFile.IsEmpty()) ui.SetLogFile(info.m_strLogFile);

  CDesignerServices services;
  FillHeadlessDesignerServices(services);
  CTarnwickDoc doc;
  doc.UseServices(services);
  doc.SetModifiedFlag(false);
  doc.m_bBatch = true;
  const CString project = AbsolutePath(info.m_strFileName);
  if (info.m_strFileName.IsEmpty() || !doc.LoadProjectFile(project)) return kUnattendedFailure;
  doc.SetPathName(project);
  doc.SetTitle(FileNamePart(project));
  doc.m_strBuildLogPath = info.m_strLogFile;
  try {
    const CString folder = doc.CreateWorkFolder();
    auto process = GenerateCubeScript(doc, folder, 1, 0);
    return process ? process->Wait() : kUnattendedFailure;
  } catch (const CException& error) {
    // The generator has reported a refused statement already; a file error has not.
    if (!dynamic_cast<const CUserException*>(&error)) AfxMessageBox(error.GetErrorMessage(), MB_OK | MB_ICONERROR);
    return kUnattendedFailure;
  }
}

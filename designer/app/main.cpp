// The designer program. With /build it never touches the window toolkit, so it runs without
// a display (scheduled rebuilds); otherwise the windowed designer starts.
#include <cstdlib>
#include <ctime>
#include <vector>

#include "designer/app/UnattendedBuild.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/shell/ui/WindowedDesigner.h"
#include "designer/transform/ui/TransformWindows.h"
#include "platform/core/profile.h"
#include "platform/core/program_folder.h"
#include "platform/core/registry.h"
#include "platform/core/ui_services.h"
#include "platform/script/spreadsheet/spreadsheet_registration.h"

int main(int argc, char** argv) {
  // Random work-folder names draw from it.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  pelmaris::core::SetProfileName(u"Pelmaris Writer");
  pelmaris::core::UiServices::SetApplicationName(u"Pelmaris Writer");

  // The cube engine is built into this installation's script host, which runs every build:
  // where the host is, the provider is installed.
  if (pelmaris::core::FindSiblingProgram(u"cscript")) pelmaris::core::RegisterClassesRootKey(u"MSOLAP.2\\Clsid");
  pelmaris::spreadsheet::RegisterClassesRootIfInstalled();
  CTarnwickDoc::RegisterSqlServerProgIds();

  std::vector<CString> arguments;
  for (int arg_idx = 1; arg_idx < argc; ++arg_idx) arguments.emplace_back(argv[arg_idx]);
  CMyCommandLineInfo info;
  ParseCommandLine(info, arguments);
  if (info.m_bBuild) return RunUnattendedBuild(info);
  RegisterTransformWindows();
  return RunWindowedDesigner(argc, argv, info);
}

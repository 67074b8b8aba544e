#include "designer/app/DesignerProcess.h"

#include <cstdlib>
#include <ctime>

#include "designer/model/TarnwickDoc.h"
#include "platform/core/profile.h"
#include "platform/core/program_folder.h"
#include "platform/core/registry.h"
#include "platform/core/temp_folders.h"
#include "platform/core/ui_services.h"
#include "platform/script/spreadsheet/spreadsheet_registration.h"

void PrepareDesignerProcess() {
  // Random work-folder names draw from it.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  pelmaris::core::SetProfileName(u"Pelmaris Writer");
  pelmaris::core::UiServices::SetApplicationName(u"Pelmaris Writer");
  pelmaris::core::RemoveAbandonedTempFolders();

  // The cube engine is built into this installation's script host, which runs every build:
  // where the host is, the provider is installed.
  if (pelmaris::core::FindSiblingProgram(u"cscript")) pelmaris::core::RegisterClassesRootKey(u"MSOLAP.2\\Clsid");
  pelmaris::spreadsheet::RegisterClassesRootIfInstalled();
  CTarnwickDoc::RegisterSqlServerProgIds();
}

// The cube browser.
#include "browser/views/ui/ReaderApp.h"
#include "platform/core/temp_folders.h"
#include "platform/scheduler/scheduler.h"

int main(int argc, char** argv) {
  pelmaris::core::RemoveAbandonedTempFolders();
  pelmaris::scheduler::ProjectAtStartup();
  return RunBrowser(argc, argv);
}

// The cube browser.
#include "browser/views/ui/ReaderApp.h"
#include "platform/scheduler/scheduler.h"

int main(int argc, char** argv) {
  pelmaris::scheduler::ProjectAtStartup();
  return RunBrowser(argc, argv);
}

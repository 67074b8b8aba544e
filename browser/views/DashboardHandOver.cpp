/*
 * Passes a copied report to a dashboard process, and does nothing more if the copy fails. The
 * number of running dashboards decides the path: several give a message and leave the paste to the
 * user, one is sent a paste request, and none leads to starting the program.
 */
#include "browser/views/DashboardHandOver.h"

#include "platform/core/hand_over_socket.h"
#include "platform/core/process.h"
#include "platform/core/program_folder.h"
#include "platform/core/ui_services.h"

#include <unistd.h>

DashboardHandOverPlaces DefaultHandOverPlaces() {
  return {pelmaris::core::HandOverFolder(), pelmaris::core::GetProgramFolder()};
}

void ExportToDashboard(const std::function<bool()>& copy_report, const DashboardHandOverPlaces& places) {
  if (!copy_report()) return;
  const std::vector<std::filesystem::path> running = pelmaris::core::FindRunningDashboards(places.socket_folder);
  if (running.size() > 1) {
    AfxMessageBox(
        u"Multiple instances of Pelmaris Dashboard are running. Please select one of them and click 'Paste Report' on "
        u"the toolbar.");
    return;
  }
  if (running.size() == 1) {
    pelmaris::core::SendPasteRequest(running.front());
    return;
  }
  const CString program = places.program_folder + u"/dashboard";
  // Checks for execute permission, so a file that exists but cannot be run also gets the message.
  if (::access(program.ToUtf8().c_str(), X_OK) != 0) {
    AfxMessageBox(u"Could not find Pelmaris Dashboard:\r\n" + program);
    return;
  }
  pelmaris::core::StartDetached({program, u"/clipboard"});
}

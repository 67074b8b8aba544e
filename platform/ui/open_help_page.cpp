#include "platform/ui/open_help_page.h"

#include "platform/core/help_page.h"
#include "platform/core/process.h"
#include "platform/core/ui_services.h"

namespace pelmaris::ui {

void OpenHelpPage(const CString& address) {
  const CString target = address.IsEmpty() ? core::GetHelpPageAddress() : address;
  // The shipped page by its path: what a user types into a browser or finds in a file manager.
  const CString shown = address.IsEmpty() ? core::GetHelpPagePath() : address;
  core::OpenWithDesktopReportingFailure(target, [shown] {
    AfxMessageBox(u"No program could open the help page. It is at:\r\n" + shown, MB_OK | MB_ICONWARNING);
  });
}

}  // namespace pelmaris::ui

#include "platform/ui/open_help_page.h"

#include "platform/core/help_page.h"
#include "platform/core/process.h"
#include "platform/core/ui_services.h"

namespace pelmaris::ui {

void OpenHelpPage(const CString& address) {
  CWaitCursor wait;
  core::OpenWithDesktop(address.IsEmpty() ? core::GetHelpPageAddress() : address);
}

}  // namespace pelmaris::ui

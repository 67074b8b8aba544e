#pragma once
// The programs' Help commands.
#include "platform/core/cstring.h"

namespace pelmaris::ui {

// Opens address on the desktop, or the help page shipped with the programs when address is
// empty (an installation names its own page in a setting). Nothing is reported when it cannot
// be opened: xdg-open is the one way to open it, so there is no second browser to try.
void OpenHelpPage(const CString& address);

}  // namespace pelmaris::ui

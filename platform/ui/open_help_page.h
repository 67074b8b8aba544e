#pragma once
// The programs' Help commands.
#include "platform/core/cstring.h"

namespace pelmaris::ui {

// Opens address on the desktop, or the help page shipped with the programs when address is
// empty (an installation names its own page in a setting). When no program opens it, a message
// says so and names the page, so the user can open it by hand: xdg-open is the one way to open
// it, so there is no second browser to try.
void OpenHelpPage(const CString& address);

}  // namespace pelmaris::ui

#pragma once
// The suite's help page, shipped beside the programs.
#include "platform/core/cstring.h"

namespace pelmaris::core {

// The help page that the build and the installation put beside the program folder
// (<program folder>/../share/doc/pelmaris/index.html), whether or not it is there.
CString GetHelpPagePath();
// Its file:// address.
CString GetHelpPageAddress();

}  // namespace pelmaris::core

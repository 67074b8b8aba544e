#pragma once
#include "platform/core/cstring.h"

namespace pelmaris::core {

// The product version with points between its parts and no blanks ("1.0.0.0"), as the About
// boxes show it and generated scripts name it.
CString GetProductVersion();

}  // namespace pelmaris::core

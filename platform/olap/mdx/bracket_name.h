#pragma once
// Names from catalogs and files go into MDX text as one bracketed part of a unique name.
#include "platform/core/cstring.h"

namespace pelmaris::olap::mdx {

// "[" + name + "]" with every "]" inside doubled, so a name cannot close its part early:
// "a]b" gives "[a]]b]".
CString BracketName(const CString& name);

}  // namespace pelmaris::olap::mdx

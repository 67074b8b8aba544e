#pragma once
// The query a member tree runs on expanding a member: one column per child, each cell 1 when
// the child is a leaf, so the tree knows which children get an expand button.
#include "platform/core/cstring.h"

namespace pelmaris::olap::mdx {

// The first part of a unique name ("]" doubled inside parts) without its brackets, "]]" kept
// doubled: "[A]]B].[x]" gives "A]]B"; empty when no part closes.
CString DimensionNameOfUniqueName(const CString& unique_name);

// member is a unique name; its first part names the dimension (the whole text when no part
// closes). cube_name is plain: it is bracketed here.
CString LeafFlagsQuery(const CString& member, const CString& cube_name);

}  // namespace pelmaris::olap::mdx

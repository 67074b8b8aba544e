#pragma once
// The flattened form of a cellset that Connection.Execute returns.
//
// No axis: one row, one column "Value". One axis: one row, a column per position, named by
// the unique names of the position's members (joined by "."). Two axes: a row per position of
// axis 1, first a caption column per level of each row dimension ("[Dim].[Level].[MEMBER_CAPTION]",
// filled on the member's own level), then a column per position of axis 0 as above.
#include <memory>

#include "platform/data/row_source.h"
#include "platform/olap/mdx/cellset.h"

namespace pelmaris::olap::mdx {

// Throws MdxError for a cellset of more than two axes.
std::unique_ptr<data::MemoryRowSource> FlattenCellset(const Cellset& cellset);

// Lets Connection.Execute of an MSOLAP connection run MDX and return the flattened rows, and
// a cube build check its calculated members. Call once at start-up (RegisterScriptObjects
// does); again is harmless.
void InstallRowsetExecutor();

}  // namespace pelmaris::olap::mdx

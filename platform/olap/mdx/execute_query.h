#pragma once
// Runs an MDX query on an opened cube. Each call has its own evaluation state, so several
// threads may query one cube at once.
#include <string_view>

#include "platform/olap/cube_model.h"
#include "platform/olap/mdx/cellset.h"
#include "platform/olap/mdx/number_format.h"

namespace pelmaris::olap::mdx {

// Throws MdxError for a syntax error (with line and column), an unknown cube, dimension,
// member or function, or a result that is too large; CubeError for a damaged cube file.
// Axes marked NON EMPTY lose the positions whose cells are all empty. DIMENSION PROPERTIES
// come back on the axis members, CELL PROPERTIES decide what each cell carries.
Cellset ExecuteQuery(const Cube& cube, std::string_view mdx, const NumberSymbols& symbols);
Cellset ExecuteQuery(const Cube& cube, std::string_view mdx);  // the locale's symbols
// UTF-16 text, as programs and scripts hold it, through MdxText.
Cellset ExecuteQuery(const Cube& cube, std::u16string_view mdx);

}  // namespace pelmaris::olap::mdx

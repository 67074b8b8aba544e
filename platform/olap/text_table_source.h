#pragma once
// The rows of a build: a table of the text provider's folder (the build folder's cube.txt as
// its schema.ini describes it), streamed field by field without typing.
#include <memory>
#include <string_view>

#include "platform/olap/cube_row_source.h"

namespace pelmaris::olap {

// The opener for SOURCE_DSN texts of the text provider
// ("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<folder>;Extended Properties=text"): the
// table is a file of that folder (name compared without regard to case). Other sources, a
// missing folder or file, and a table name that is a path throw.
std::unique_ptr<CubeRowSource> OpenTextSource(std::u16string_view source_dsn, std::u16string_view table);

}  // namespace pelmaris::olap

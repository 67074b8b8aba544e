#pragma once
// Builds a cube from its definition and the rows of its INSERT INTO statement.
//
// Targets map to SELECT columns by position. A level's member is named by [d].[l] (name and
// key) or [d].[l].NAME with its key from [d].[l].KEY or [d].[l].[key]; [d].[l].[parent] of a
// standard level is accepted and ignored; other [d].[l].[p] fill member properties. A
// parent-child dimension takes [d].NAME, [d].[key], [d].[parent] and its properties, and is
// laid out as one level per depth ("Level 01", "Level 02", ...). Facts are grouped by their
// members and aggregated by each measure's function.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/olap/cube_ddl.h"
#include "platform/olap/cube_file.h"
#include "platform/olap/cube_row_source.h"

namespace pelmaris::olap {

// Throws CubeError for a definition the rows cannot fill (unknown target, missing column,
// sort by a missing property) and passes the source's own errors on.
CubeContent BuildCubeContent(const CubeDefinition& definition, const InsertStatement& insert, CubeRowSource& rows);

// The whole build: parse both statements, open the source table through `opener`, build,
// write the file and run `check` on it (the old file stays unless everything succeeded).
// Returns the number of rows read.
std::uint64_t BuildCubeFile(std::u16string_view create_cube, std::u16string_view insert_into,
                            std::u16string_view source_dsn, const RowSourceOpener& opener,
                            const std::filesystem::path& path, const CubeFileCheck& check = {});

// Name of depth level `depth` (0-based) of a parent-child dimension.
std::u16string ParentChildLevelName(int depth);

}  // namespace pelmaris::olap

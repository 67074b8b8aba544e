#pragma once
// Opens the cube a connection names, keeping the last few open.
#include <memory>

#include "platform/core/cstring.h"
#include "platform/olap/cube_model.h"

namespace pelmaris::olap::mdx {

// "Provider=MSOLAP.2;DATA SOURCE=<cube file>", the file quoted where it needs quoting.
CString CubeConnectionString(const CString& cube_path);

// The cube of "Provider=MSOLAP.2;DATA SOURCE=<cube file>"; throws CubeError (or the data
// layer's error for a malformed text) when it cannot be opened. A cube stays open while its
// file is unchanged, so that a view's queries do not map and check the file each time; a
// rebuilt file (renamed over the old one) opens afresh. Thread-safe.
std::shared_ptr<const Cube> OpenCubeOfConnection(const CString& connection_string);

}  // namespace pelmaris::olap::mdx

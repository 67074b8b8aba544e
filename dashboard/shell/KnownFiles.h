#pragma once
// The full paths of the files met in earlier template and text imports, kept for the life of
// the program so that a later import finds its source by the bare file name.
#include "platform/core/collections.h"

// Only grows; duplicates are kept (lookups take the first match).
CStringArray& GetKnownFiles();

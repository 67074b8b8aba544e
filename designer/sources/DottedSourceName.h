#pragma once
// A table's source name ("schema\ntable") as the user sees and types it: "schema.table".
#include "platform/core/cstring.h"

CString DottedSourceName(const CString& source_name);

#pragma once
#include "platform/core/collections.h"

class CTable;

// Appends the script lines that write the schema.ini section of a text-file table at run
// time, in the folder that folder_expression yields: the sections named by file_expression are
// replaced, the rest of an existing file is kept. suffix makes the script variables
// ("schema" + suffix ...) unique.
void AppendSchemaIniScript(const CString& suffix, const CTable* table, CStringArray& lines,
                           const CString& folder_expression, const CString& file_expression);

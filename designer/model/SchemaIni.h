#pragma once
#include "platform/core/collections.h"

class CTable;

// Appends the script lines that write the schema.ini section of a text-file table at run
// time: the file is created in the folder that folder_expression yields, and its section is
// named by file_expression. suffix makes the script variable ("schema" + suffix) unique.
void AppendSchemaIniScript(const CString& suffix, const CTable* table, CStringArray& lines,
                           const CString& folder_expression, const CString& file_expression);

#pragma once
#include "designer/model/ScriptDeclarations.h"
#include "platform/core/collections.h"

class CTable;

// Appends the script lines that write the schema.ini section of a text-file table at run
// time, in the folder that folder_expression yields: the sections named by file_expression are
// replaced, the rest of an existing file is kept. suffix makes the script variables
// ("schema" + suffix ...) unique.
void AppendSchemaIniScript(const CString& suffix, const CTable* table, CStringArray& lines,
                           const CString& folder_expression, const CString& file_expression);
// The same lines for a scope that declarations keeps: variables it has declared already (a
// second file of the same suffix) are not declared again.
void AppendSchemaIniScript(CScriptDeclarations& declarations, const CString& suffix, const CTable* table,
                           CStringArray& lines, const CString& folder_expression, const CString& file_expression);

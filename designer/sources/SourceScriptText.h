#pragma once
// Pieces of the small scripts that read a linked table in a child script host: where a
// text-file table's data lies, its connection as script text, and the query's filter on it.
#include <optional>

#include "designer/model/Query.h"

struct CTextFileSource {
  CString folder;
  CString file_name;
};

// The first source file of a text-file table split at its last "/"; nothing for other tables
// or a path without a folder.
std::optional<CTextFileSource> FirstTextFile(const CTable& table);

// The table's connection string as a script string expression. A text-file connection string
// is a script fragment with its own quoting around the folder placeholder, which becomes the
// folder's literal; every other one is escaped whole, so no character of it runs as code.
CString ConnectionLiteral(const CTable& table);

// The lines that make fso and oConn and open the table's connection; a text-file table's
// schema.ini is written first, so the provider reads its columns as the table defines them.
void AppendOpenTableConnection(const CTable& table, CStringArray& lines);

// The OR-groups 1, 2, 3 ... of the query's filter, as far as each group has a condition on
// the table: " (a AND b) OR (c)"; empty when group 1 has none.
CString FilterTextOnTable(const CQuery& query, const CTable& table);

#pragma once
// Pieces of the small scripts that read a linked table in a child script host: where a
// text-file table's data lies, its connection as script text, and the query's filter on it.
#include "designer/model/Query.h"

// A text-file table's statements name their source by this; the reader puts the file it is at
// in its place.
inline constexpr const char16_t* kTextFileNamePlaceholder = u"###FILENAME###";

// The table's source as its statements name it: a text-file table by the placeholder.
CString QuotedSourceName(const CTable& table);

// The lines that make fso and oConn and open the table's connection. A text-file table is read
// file by file, its entries expanded as the cube build expands them: the lines begin the loop
// over the files, and write each file's schema.ini section before its folder is opened, so the
// provider reads the columns as the table defines them. AppendCloseTableConnection ends it.
void AppendOpenTableConnection(const CTable& table, CStringArray& lines);

// "Set oRs = oConn.Execute(...)" for the statement; for a text-file table the placeholder
// becomes the file the loop is at.
CString ExecuteStatementLine(const CTable& table, const CString& sql);

// Closes oRs and oConn and ends a text-file table's loop; no further file is read once the
// script condition enough holds (empty: every file is read).
void AppendCloseTableConnection(const CTable& table, CStringArray& lines, const CString& enough);

// The OR-groups 1, 2, 3 ... of the query's filter, as far as each group has a condition on
// the table: " (a AND b) OR (c)"; empty when group 1 has none.
CString FilterTextOnTable(const CQuery& query, const CTable& table);

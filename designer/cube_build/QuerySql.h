#pragma once
// The SELECT statement of one query of a cube project, and the column references of its
// field texts. These belong to the document's build commands; they take the document as
// their first argument because the document class belongs to the model.
#include "designer/model/TarnwickDoc.h"

// Join notation of a statement: JOIN ... ON, or a table list with "(+)=" outer joins.
inline constexpr bool kStandardJoins = false;
inline constexpr bool kOldOuterJoins = true;

// The statement that reads the rows of query (of dimension's expressions alone when one is
// given, and then without the filter). Sets the transient alias, in-use mark and column
// position of the query's tables and fields and sorts its relations by join type. Empty when
// the query has no table, selects nothing or has no FROM text. Throws CUserException after
// storing the reason as the document's error text (and showing it unless quiet) when two
// relations join a table with different join types or used tables are not related.
CString BuildQuerySql(CTarnwickDoc& doc, CQuery* query, bool notation, bool quiet, const CDimension* dimension);

// text with every "{table}.{field}" reference of a plain field replaced by its quoted column:
// the table's alias (alias) or quoted name, a point and the quoted field, or with column_only
// the quoted field alone. Exact, case-sensitive replacement of every occurrence.
CString ExpandFieldReferences(const CQuery* query, const CString& text, bool alias, bool column_only);

// True when one of table's fields is referenced by the query's expressions (of dimension
// alone when given), or, without a dimension, by one of the query's filter criteria.
bool IsTableUsed(const CTarnwickDoc& doc, const CQuery* query, const CTable* table, const CDimension* dimension);

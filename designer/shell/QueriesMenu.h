#pragma once
// The "Queries" drop-down of the ribbon and the selection of a query from it.
#include <optional>
#include <vector>

#include "designer/model/TarnwickDoc.h"

struct CQueriesMenuItem {
  UINT id = 0;  // 0 for a separator
  CString text;
};

// The command id of the n-th query (from 0); nullopt past the last id the menu can give.
std::optional<UINT> QueryMenuId(int query_index);
// The query index a menu id selects; nullopt for any other id.
std::optional<int> QueryIndexFromMenuId(UINT id);

// One entry per query ("&" doubled so it shows as itself), a separator, then the query
// commands as the design lists them.
std::vector<CQueriesMenuItem> BuildQueriesMenu(const CTarnwickDoc& doc);

// The query commands' handlers, as the main frame runs them: the chosen query becomes
// current, the ribbon caption follows, the document is changed, and the views hear of it
// (the frame as sender).
void SelectQuery(CTarnwickDoc& doc, UINT id, CCmdTarget* frame);
// Checks the entry of the current query.
void UpdateSelectQuery(const CTarnwickDoc& doc, CCmdUI& cmd_ui);

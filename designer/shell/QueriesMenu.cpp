/*
 * Translates between a query's position and its menu command id, and uses that to build the menu,
 * to switch the current query and to set the state of the entries. The ids come from two separate
 * blocks, so the two translations must stay exact inverses: a change in one needs the same change
 * in the other.
 */
#include "designer/shell/QueriesMenu.h"

#include "designer/shell/ShellIds.h"
#include "platform/core/text_escape.h"

using pelmaris::core::MenuText;

namespace {

// Both ends belong to the block: 33050 - 33030 + 1 = 21 ids here, and 1000 in the second block.
constexpr int kFirstBlockSize = static_cast<int>(ID_SELECT_QUERY_LAST - ID_SELECT_QUERY_FIRST + 1);
constexpr int kSecondBlockSize = static_cast<int>(ID_SELECT_MORE_QUERIES_LAST - ID_SELECT_MORE_QUERIES_FIRST + 1);

}  // namespace

std::optional<UINT> QueryMenuId(int query_index) {
  if (query_index < 0) return std::nullopt;
  if (query_index < kFirstBlockSize) return ID_SELECT_QUERY_FIRST + query_index;
  if (query_index < kFirstBlockSize + kSecondBlockSize) {
    // Index 21 becomes 37000 and index 1020 becomes 37999; from 1021 on there is no id.
    return ID_SELECT_MORE_QUERIES_FIRST + (query_index - kFirstBlockSize);
  }
  return std::nullopt;
}

std::optional<int> QueryIndexFromMenuId(UINT id) {
  if (id >= ID_SELECT_QUERY_FIRST && id <= ID_SELECT_QUERY_LAST) return static_cast<int>(id - ID_SELECT_QUERY_FIRST);
  if (id >= ID_SELECT_MORE_QUERIES_FIRST && id <= ID_SELECT_MORE_QUERIES_LAST) {
    return kFirstBlockSize + static_cast<int>(id - ID_SELECT_MORE_QUERIES_FIRST);
  }
  return std::nullopt;
}

std::vector<CQueriesMenuItem> BuildQueriesMenu(const CTarnwickDoc& doc) {
  std::vector<CQueriesMenuItem> items;
  for (int query_idx = 0; query_idx < doc.m_arrQueries.GetSize(); ++query_idx) {
    const auto id = QueryMenuId(query_idx);
    // Once one index has no id, the later ones have none either.
    if (!id) break;
    items.push_back({*id, MenuText(doc.m_arrQueries[query_idx]->m_strName)});
  }
  items.push_back({0, {}});
  items.push_back({ID_ADD_QUERY, u"Add a new query..."});
  items.push_back({ID_COPY_QUERY, u"Copy the current query..."});
  items.push_back({0, {}});
  items.push_back({ID_REMOVE_QUERY, u"Remove the current query..."});
  items.push_back({ID_RENAME_QUERY, u"Rename the current query..."});
  return items;
}

void SelectQuery(CTarnwickDoc& doc, UINT id, CCmdTarget* frame) {
  const auto index = QueryIndexFromMenuId(id);
  // An id inside the blocks can still lie beyond the queries the document has.
  if (!index || *index >= doc.m_arrQueries.GetSize()) return;
  doc.m_nCurrentQuery = *index;
  if (doc.m_fnUpdateCurrentQueryButton) doc.m_fnUpdateCurrentQueryButton();
  doc.SetChanged(true);
  doc.UpdateAllViews(frame, HINT_NEW_CURRENT_QUERY);
}

void UpdateSelectQuery(const CTarnwickDoc& doc, CCmdUI& cmd_ui) {
  const auto index = QueryIndexFromMenuId(cmd_ui.m_nID);
  cmd_ui.Enable(index && *index < doc.m_arrQueries.GetSize());
  cmd_ui.SetCheck(index && *index == doc.m_nCurrentQuery ? 1 : 0);
}

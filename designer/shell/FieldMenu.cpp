/*
 * Builds popup menus with one submenu of fields per table and finds the field behind a chosen id.
 * Ids number the offered fields straight through the tables, so FindFieldMenuField needs the same
 * tables in the same order and the same filter as BuildFieldMenu had.
 */
#include "designer/shell/FieldMenu.h"

namespace {

// A hidden field is refused under either filter; kVisible lets transformed fields through, another
// filter drops them.
bool Offered(const CField& field, FieldMenuFilter filter) {
  if (field.m_nHidden) return false;
  return filter == FieldMenuFilter::kVisible || !field.IsTransformed();
}

}  // namespace

std::vector<CTable*> QueryTables(const CQuery* query) {
  std::vector<CTable*> tables;
  if (!query) return tables;
  for (const auto& table : query->m_arrTables) tables.push_back(table.get());
  return tables;
}

CPopupMenu BuildFieldMenu(const std::vector<CTable*>& tables, FieldMenuFilter filter) {
  CPopupMenu menu;
  UINT id = ID_FIELD_MENU_FIRST;
  for (const CTable* table : tables) {
    CPopupMenu fields;
    for (const auto& field : table->m_arrFields) {
      if (Offered(*field, filter)) fields.push_back(MenuCommand(id++, field->m_strName));
    }
    menu.push_back(MenuSubmenu(table->m_strDisplayName, std::move(fields)));
  }
  return menu;
}

CField* FindFieldMenuField(const std::vector<CTable*>& tables, FieldMenuFilter filter, UINT id) {
  if (!IsFieldMenuCommand(id)) return nullptr;
  UINT number = ID_FIELD_MENU_FIRST;
  for (const CTable* table : tables) {
    for (const auto& field : table->m_arrFields) {
      if (!Offered(*field, filter)) continue;
      // With 2 offered fields in the first table and 3 in the second, the first id + 3 is the
      // second offered field of the second table.
      if (number++ == id) return field.get();
    }
  }
  return nullptr;
}

CPopupMenu BuildExpressionButtonMenu(const CTarnwickDoc& doc) {
  const CQuery* query = doc.GetCurrentQuery();
  if (!query) return {};
  CPopupMenu menu{MenuCommand(ID_ADVANCED_EXPRESSION, u"Advanced..."), MenuSeparator()};
  // A command from these submenus is found again with QueryTables of the same query and kVisible.
  for (auto& submenu : BuildFieldMenu(QueryTables(query), FieldMenuFilter::kVisible)) menu.push_back(std::move(submenu));
  return menu;
}

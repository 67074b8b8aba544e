// The diagram's context menus: one for a relation, one for a table, one for empty space.
#include <wx/menu.h>

#include "designer/shell/DiagramCommands.h"
#include "designer/shell/ShellIds.h"
#include "designer/shell/TreeIds.h"
#include "designer/shell/ui/TableView.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::AppendCommand;
using pelmaris::ui::RunGuarded;
using pelmaris::ui::ToWx;

namespace {

// Ids for the single entry each submenu shows while the project has no dimensions.
constexpr UINT kLevelPlaceholder = 32899;
constexpr UINT kPropertyPlaceholder = 33094;

}  // namespace

void CTableView::OnRightDown(wxMouseEvent& event) {
  TakeActivation(*this);  // the keys and the frame's commands go to the diagram that was clicked
  RunGuarded([&] {
    // The press selects what lies under the pointer; the menu that opens at the release is chosen
    // from that selection.
    m_diagram.HitTestAndSelect(ToDiagram(event.GetPosition()));
    OnPreviewTable();
  });
}

void CTableView::OnRightUp(wxMouseEvent& event) {
  // A right button released in the middle of a field drag opens no menu.
  if (m_bFieldDragActive) return;
  RunGuarded([&] { ShowContextMenu(event.GetPosition()); });
}

// The mouse's menu comes from the button's release; this one is the keyboard's.
void CTableView::OnContextMenu(wxContextMenuEvent& event) {
  // A menu asked for by key carries the default position; a real position means the mouse, which
  // OnRightUp has served.
  if (event.GetPosition() != wxDefaultPosition || m_bFieldDragActive) return;
  RunGuarded([this] {
    // Used when no visible field is selected: near the window's top left corner.
    wxPoint at(5, 5);
    if (const CField* field = SelectedField(); field && !field->m_nHidden) {
      const CRect& box = field->m_pTable->m_rectBox;
      // The middle of the field's row, in diagram coordinates until ToClient converts it. A box at
      // (40, 100), 120 wide, with a row from 20 to 36 gives (100, 128).
      at = ToClient({box.left + box.Width() / 2, box.top + (field->m_rectRow.top + field->m_rectRow.bottom) / 2});
    }
    ShowContextMenu(at);
  });
}

void CTableView::ShowContextMenu(const wxPoint& client) {
  // The menu takes over the mouse, so a table move or a press still pending is given up first,
  // even if no menu follows for want of a query.
  EndTableMove();
  m_bButtonDownOnBody = false;
  const CQuery* query = m_doc.GetCurrentQuery();
  if (!query) return;
  wxMenu menu;
  // Asked before the table, so the relation's menu wins if both are selected.
  if (query->m_pSelectedRelation) {
    AppendCommand(menu, ID_EDIT_DELETE_ITEM, "Remove Relationship");
    AppendCommand(menu, ID_TABLE_PROPERTIES, "Relationship Properties...");
    AppendCommand(menu, ID_ON_CLAUSE_CRITERIA, "\"ON clause\" Criterias...");
  } else if (query->m_pSelectedTable) {
    AppendCommand(menu, ID_NEW_DIMENSION, "Add as new Dimension");
    auto* levels = new wxMenu;
    auto* properties = new wxMenu;
    const bool has_dimensions = m_doc.m_arrDimensions.GetSize() > 0;
    if (has_dimensions) {
      for (const auto& item : BuildLevelSubmenu(m_doc)) AppendCommand(*levels, item.id, ToWx(item.text));
      for (const auto& item : BuildPropertySubmenu(m_doc)) {
        // An id of 0 stands for a separator between groups of entries.
        if (item.id == 0) {
          properties->AppendSeparator();
        } else {
          AppendCommand(*properties, item.id, ToWx(item.text));
        }
      }
    } else {
      AppendCommand(*levels, kLevelPlaceholder, "Dim0");
      AppendCommand(*properties, kPropertyPlaceholder, "Level0");
    }
    // The menu takes ownership of the submenu, so neither of the two is deleted here.
    menu.AppendSubMenu(levels, "Add as new Level for Dimension")->Enable(has_dimensions);
    menu.AppendSubMenu(properties, "Add as new Property for Level");
    AppendCommand(menu, ID_NEW_MEASURE, "Add as new Measure");
    menu.AppendSeparator();
    AppendCommand(menu, ID_ADD_FILTER_CRITERIA, "Add Filter Criteria...");
    menu.AppendSeparator();
    AppendCommand(menu, ID_NEW_RELATIONSHIP, "New RelationShip...");
    menu.AppendSeparator();
    AppendCommand(menu, ID_EDIT_DELETE_ITEM, "Remove Table");
    AppendCommand(menu, ID_ADD_MORE_TABLES, "Add more tables...");
    AppendCommand(menu, ID_ADD_MORE_FILES, "Add more files...");
    menu.AppendSeparator();
    AppendCommand(menu, ID_ADD_TRANSFORM_FIELD, "Add Transform field...");
    AppendCommand(menu, ID_REMOVE_TRANSFORMED_FIELD, "Remove Transformed Field");
    menu.AppendSeparator();
    AppendCommand(menu, ID_TABLE_PROPERTIES, "Table Properties...");
  } else {
    AppendCommand(menu, ID_NEW_RELATIONSHIP, "New RelationShip...");
    menu.AppendSeparator();
    AppendCommand(menu, ID_ADD_MORE_TABLES, "Add more tables...");
    AppendCommand(menu, ID_ADD_MORE_FILES, "Add more files...");
  }
  // Returns only once the menu is closed, which is why the menu can live on the stack.
  PopupMenu(&menu, client);
}

// The diagram's commands and their enabling rules.
#include "designer/model/ViewHints.h"
#include "designer/shell/ActionDlg.h"
#include "designer/shell/DiagramCommands.h"
#include "designer/shell/FiltersDlg.h"
#include "designer/shell/ShellIds.h"
#include "designer/shell/TransformFieldCommand.h"
#include "designer/shell/TreeIds.h"
#include "designer/shell/ui/TableView.h"
#include "designer/sources/DottedSourceName.h"
#include "designer/sources/FieldsDlg.h"
#include "designer/sources/JoinPropertiesDlg.h"
#include "designer/textfiles/TextFileSheet.h"
#include "platform/core/ui_services.h"
#include "platform/ui/frame_wnd_ex.h"

// The update handlers only set the state and text of menu items. The command handlers test the
// selection again themselves, because it can be gone when a command arrives by key or message.
void CTableView::RegisterHandlers() {
  // Shared by the properties, delete and preview commands. Without a current query the command is
  // disabled.
  const auto table_or_relation = [this](CCmdUI& cmd_ui) {
    const CQuery* query = m_doc.GetCurrentQuery();
    cmd_ui.Enable(query && (query->m_pSelectedTable || query->m_pSelectedRelation));
  };
  ON_COMMAND(ID_SELECT_PREVIOUS_FIELD, [this] { m_diagram.OnUp(); });
  ON_COMMAND(ID_SELECT_NEXT_FIELD, [this] { m_diagram.OnDown(); });
  ON_COMMAND(ID_SELECT_NEXT_TABLE, [this] { m_diagram.OnTab(); });
  // Harmless when no table is being moved: the timer is stopped, a held capture is released and
  // the pointer is cleared again.
  ON_COMMAND(ID_ESCAPE, [this] { EndTableMove(); });
  ON_COMMAND(ID_NEW_DIMENSION, &CTableView::OnAddDimension);
  ON_COMMAND(ID_NEW_MEASURE, &CTableView::OnAddMeasure);
  ON_COMMAND(ID_NEW_LEVEL, &CTableView::OnNewLevel);
  // Each id of the range stands for a dimension in the menu, and DimensionFromMenuId maps it back.
  // If the field or the dimension cannot be found, nothing is posted. Unlike OnAddDimension, this
  // does not ask for a field when none is selected.
  ON_COMMAND_RANGE(ID_ADD_AS_LEVEL_FIRST, ID_ADD_AS_LEVEL_LAST, [this](UINT id) {
    CField* field = SelectedField();
    CDimension* dimension = DimensionFromMenuId(m_doc, id);
    if (!field || !dimension) return;
    m_doc.GetProjectViewWnd().PostMessage(WM_ADD_LEVEL_FROM_FIELD, reinterpret_cast<WPARAM>(field),
                                          reinterpret_cast<LPARAM>(dimension));
  });
  // Works like the range above, but the id leads to a level, and the field becomes a property of
  // it.
  ON_COMMAND_RANGE(ID_ADD_AS_PROPERTY_FIRST, ID_ADD_AS_PROPERTY_LAST, [this](UINT id) {
    CField* field = SelectedField();
    CLevel* level = LevelFromMenuId(m_doc, id);
    if (!field || !level) return;
    m_doc.GetProjectViewWnd().PostMessage(WM_ADD_LEVEL_PROPERTY_FROM_FIELD, reinterpret_cast<WPARAM>(field),
                                          reinterpret_cast<LPARAM>(level));
  });
  ON_COMMAND(ID_ADD_FILTER_CRITERIA, &CTableView::OnAddFilterCriteria);
  ON_UPDATE_COMMAND_UI(ID_ADD_FILTER_CRITERIA, [this](CCmdUI& cmd_ui) {
    const CField* field = SelectedField();
    // Criteria can be added from the menu for plain fields only; a field of another kind leaves
    // the command disabled.
    cmd_ui.Enable(field && field->m_nKind == kFieldPlain);
    const CQuery* query = m_doc.GetCurrentQuery();
    // The query needs no null check of its own: SelectedField takes its result from the current
    // query, so a non-null field implies a query.
    const bool filtered = field && query->HasCriterionOnField(field);
    cmd_ui.SetText(filtered ? u"Modify Filter Criteria..." : u"Add Filter Criteria...");
  });
  ON_COMMAND(ID_FILTER_CRITERIA_MANAGER, &CTableView::OnFilterCriteriaManager);
  ON_UPDATE_COMMAND_UI(ID_FILTER_CRITERIA_MANAGER, [this](CCmdUI& cmd_ui) {
    const CQuery* query = m_doc.GetCurrentQuery();
    cmd_ui.Enable(query && query->m_arrTables.GetSize() > 0);
  });
  ON_COMMAND(ID_ON_CLAUSE_CRITERIA, &CTableView::OnOnClauseCriteria);
  ON_UPDATE_COMMAND_UI(ID_ON_CLAUSE_CRITERIA, [this](CCmdUI& cmd_ui) {
    const CQuery* query = m_doc.GetCurrentQuery();
    cmd_ui.Enable(query && query->m_pSelectedRelation);
  });
  ON_COMMAND(ID_NEW_RELATIONSHIP, &CTableView::OnNewRelationship);
  // A view's command handler would otherwise enable the command: the view states the document's rule.
  ON_UPDATE_COMMAND_UI(ID_NEW_RELATIONSHIP, [this](CCmdUI& cmd_ui) { m_doc.OnUpdateNewRelationship(&cmd_ui); });
  ON_COMMAND(ID_TABLE_PROPERTIES, &CTableView::OnProperties);
  ON_UPDATE_COMMAND_UI(ID_TABLE_PROPERTIES, table_or_relation);
  ON_COMMAND(ID_EDIT_DELETE_ITEM, &CTableView::OnDelete);
  ON_UPDATE_COMMAND_UI(ID_EDIT_DELETE_ITEM, table_or_relation);
  ON_COMMAND(ID_ADD_TRANSFORM_FIELD, &CTableView::OnAddTransformField);
  ON_UPDATE_COMMAND_UI(ID_ADD_TRANSFORM_FIELD, [this](CCmdUI& cmd_ui) {
    const CField* field = SelectedField();
    // Stays enabled without a selection because OnAddTransformField then lets the user pick a
    // field.
    cmd_ui.Enable(true);
    cmd_ui.SetText(field && field->IsTransformed() ? u"Modify Transformed field..." : u"Add Transform field...");
  });
  ON_COMMAND(ID_REMOVE_TRANSFORMED_FIELD, &CTableView::OnRemoveTransformedField);
  ON_UPDATE_COMMAND_UI(ID_REMOVE_TRANSFORMED_FIELD, [this](CCmdUI& cmd_ui) {
    const CField* field = SelectedField();
    cmd_ui.Enable(field && field->IsTransformed());
  });
  ON_COMMAND(ID_EDIT_COPY, &CTableView::OnCopy);
  ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, [this](CCmdUI& cmd_ui) { cmd_ui.Enable(SelectedField() != nullptr); });
  ON_COMMAND(ID_PREVIEW_TABLE, &CTableView::OnPreviewTable);
  ON_UPDATE_COMMAND_UI(ID_PREVIEW_TABLE, table_or_relation);
  // Both messages carry a field pointer in their first parameter, which the handlers check with
  // OwnsField before use.
  ON_MESSAGE(WM_ADD_FILTER_ON_FIELD, &CTableView::OnAddFilterOnField);
  ON_MESSAGE(WM_ADD_TRANSFORMED_FIELD, &CTableView::OnAddTransformedField);
}

// The cube object is not built here. The field pointer is posted to the project view, which
// handles the message later, so the field has to be alive at that time.
void CTableView::OnAddDimension() {
  if (CField* field = FieldOrPicked()) {
    m_doc.GetProjectViewWnd().PostMessage(WM_ADD_DIMENSION_FROM_FIELD, reinterpret_cast<WPARAM>(field), 0);
  }
}

void CTableView::OnAddMeasure() {
  if (CField* field = FieldOrPicked()) {
    m_doc.GetProjectViewWnd().PostMessage(WM_ADD_MEASURE_FROM_FIELD, reinterpret_cast<WPARAM>(field), 0);
  }
}

void CTableView::OnNewLevel() {
  // Checked before FieldOrPicked, so that the user is not asked for a field when there is no query
  // to take it from.
  if (!m_doc.GetCurrentQuery()) return;
  if (CField* field = FieldOrPicked()) PostNewLevelFromField(m_doc, field);
}

void CTableView::OnAddFilterCriteria() {
  CQuery* query = m_doc.GetCurrentQuery();
  CField* field = SelectedField();
  if (!query || !field) return;
  std::vector<CTable*> tables;
  for (const auto& table : query->m_arrTables) tables.push_back(table.get());
  // These are borrowed pointers: the query goes on owning its tables, and the list is used only
  // while the dialog runs.
  CFiltersDlg dialog(&query->m_criterias, tables);
  dialog.m_pDoc = &m_doc;
  // A field that already has a criterion is not added again; the dialog then opens on the existing
  // criteria, which matches the menu's "Modify" text.
  if (!query->HasCriterionOnField(field)) dialog.m_pAutoAddField = field;
  RunModal(dialog);
  Refresh();
  OnPreviewTable();
}

// Unlike OnAddFilterCriteria this needs no selected field and adds nothing by itself; it opens the
// criteria of the whole query.
void CTableView::OnFilterCriteriaManager() {
  CQuery* query = m_doc.GetCurrentQuery();
  if (!query) return;
  std::vector<CTable*> tables;
  for (const auto& table : query->m_arrTables) tables.push_back(table.get());
  CFiltersDlg dialog(&query->m_criterias, tables);
  dialog.m_pDoc = &m_doc;
  RunModal(dialog);
  Refresh();
  OnPreviewTable();
}

void CTableView::OnOnClauseCriteria() {
  CQuery* query = m_doc.GetCurrentQuery();
  CRelation* relation = query ? query->m_pSelectedRelation : nullptr;
  if (!relation) return;
  // The dialog edits the relation's own criteria, not the query's, and offers only the two tables
  // that the relation joins.
  CFiltersDlg dialog(&relation->m_criterias, {relation->m_pFirstField->m_pTable, relation->m_pSecondField->m_pTable});
  dialog.m_pDoc = &m_doc;
  RunModal(dialog);
  Refresh();
  OnPreviewTable();
}

void CTableView::OnNewRelationship() {
  CQuery* query = m_doc.GetCurrentQuery();
  if (!query) return;
  CJoinPropertiesDlg dialog(query);
  dialog.m_pField = SelectedField();
  // OK alone is not enough: the dialog may be closed with one side of the join empty, and a
  // relation needs both fields.
  if (RunModal(dialog) == IDOK && dialog.m_pField && dialog.m_pRelatedField) {
    CRelation* relation = MakeRelation(m_doc, dialog.m_pField, dialog.m_pRelatedField, dialog.m_nJoinType);
    m_diagram.RecalcRelation(relation);
    query->m_pSelectedRelation = relation;
    // Relation and table selections exclude each other here. The table is deselected only when a
    // relation was really made, so a null result leaves it selected.
    if (relation) query->m_pSelectedTable = nullptr;
  }
  Refresh();
  SetFocus();
}

// A selected relation takes precedence over a selected table. Tables from text files have their
// own property sheet, and other tables use the fields dialog.
void CTableView::OnProperties() {
  CQuery* query = m_doc.GetCurrentQuery();
  if (!query) return;
  if (CRelation* relation = query->m_pSelectedRelation) {
    CJoinPropertiesDlg dialog(query);
    dialog.LoadFromRelation(*relation);
    if (RunModal(dialog) == IDOK) {
      // The line is recalculated only when StoreToRelation returns true, while the document is
      // marked as modified after every OK.
      if (dialog.StoreToRelation(*relation)) m_diagram.RecalcRelation(relation);
      m_doc.SetModifiedFlag(true);
    }
  } else if (CTable* table = query->m_pSelectedTable; table && table->m_nSourceKind == kSourceTextFiles) {
    OnTextFileProperties(*table);
  } else if (table) {
    for (const auto& field : table->m_arrFields) {
      // The flag is worked out afresh from the current relations each time the dialog opens.
      // Clearing it first drops a mark left by a relation that has since been deleted.
      field->m_bUsedInRelation = false;
      for (const auto& relation : query->m_arrRelations) {
        if (relation->m_pFirstField == field.get() || relation->m_pSecondField == field.get()) {
          field->m_bUsedInRelation = true;
        }
      }
    }
    CFieldsDlg dialog(&m_doc);
    dialog.m_pTable = table;
    dialog.m_strDisplayName = table->m_strDisplayName;
    dialog.m_strOriginalTable = DottedSourceName(table->m_strSourceName);
    for (const auto& other : query->m_arrTables) {
      // Names are compared without regard to case. For a table shown as "Orders", the list takes
      // "Customers" but leaves out "Orders" itself and also an "orders".
      if (other->m_strDisplayName.CompareNoCase(table->m_strDisplayName) != 0) {
        dialog.m_arrOtherNames.Add(other->m_strDisplayName);
      }
    }
    RunModal(dialog);
    // The views are updated whatever the dialog returned, and that update lays the diagram out
    // again.
    m_doc.UpdateAllViews(nullptr, HINT_NEW_CURRENT_QUERY);
  }
  Refresh();
}

void CTableView::OnTextFileProperties(CTable& table) {
  // Copied before the edit, which can change the name. RenameFieldReferences needs the old one to
  // find the references that still use it.
  const CString old_name = table.m_strDisplayName;
  if (!EditTextTable(m_doc, table)) return;
  Relayout();
  RenameFieldReferences(*m_doc.GetCurrentQuery(), table, old_name);
  m_doc.SetModifiedFlag(true);
}

void CTableView::OnDelete() {
  CQuery* query = m_doc.GetCurrentQuery();
  if (!query) return;
  // As in OnProperties, a selected relation is handled before a table, so one command deletes one
  // object at most.
  if (CRelation* relation = query->m_pSelectedRelation) {
    if (AfxMessageBox(u"Are you sure you want to delete this relationship ?", MB_YESNO) != IDYES) return;
    // The selection is cleared before the removal, so that it does not point at a relation that is
    // no longer in the query when the views update.
    query->m_pSelectedRelation = nullptr;
    query->m_arrRelations.RemoveAt(query->m_arrRelations.IndexOf(relation));
    m_doc.SetModifiedFlag(true);
    m_doc.UpdateAllViews(nullptr, HINT_NEW_CURRENT_QUERY);
    return;
  }
  CTable* table = query->m_pSelectedTable;
  if (!table) return;
  if (AfxMessageBox(u"Are you sure you want to delete this table ?", MB_YESNO) != IDYES) return;
  m_doc.DeleteTable(table);
  // If the deletion leaves no table selected, OnUpdate selects the first remaining one.
  m_doc.UpdateAllViews(nullptr, HINT_NEW_CURRENT_QUERY);
}

void CTableView::OnAddTransformField() {
  if (CField* field = FieldOrPicked()) RunTransformField(*field, -1);
}

void CTableView::RunTransformField(CField& field, int start_command) {
  // A false result leaves the document unmodified and the views as they are.
  if (!TransformField(m_doc, field, start_command)) return;
  m_doc.SetModifiedFlag(true);
  m_doc.UpdateAllViews(nullptr, HINT_NEW_CURRENT_QUERY);
  Refresh();
}

void CTableView::OnRemoveTransformedField() {
  CField* field = SelectedField();
  if (!field) return;
  if (AfxMessageBox(u"Are you sure you want to delete this transformed field ?", MB_YESNO) != IDYES) return;
  if (!field->IsTransformed()) return;
  // The detached field is held until the function returns, so it is still alive while the views
  // update and is destroyed only afterwards.
  std::unique_ptr<CField> removed = DetachTransformedField(*m_diagram.GetQuery(), field);
  m_doc.SetModifiedFlag(true);
  m_doc.UpdateAllViews(nullptr, HINT_NEW_CURRENT_QUERY);
  Refresh();
}

void CTableView::OnCopy() {
  const CField* field = SelectedField();
  if (!field) return;
  auto& services = pelmaris::core::UiServices::Current();
  services.BeginWaitCursor();
  services.SetClipboardText(FieldReferenceText(*field));
  services.EndWaitCursor();
}

LRESULT CTableView::OnAddFilterOnField(WPARAM w_param, LPARAM) {
  auto* field = reinterpret_cast<CField*>(w_param);
  if (!OwnsField(field)) return 0;
  // OnAddFilterCriteria works on the selected field, so the selection is first moved to the field
  // from the message: within its table, then to the table itself.
  field->m_pTable->m_pSelectedField = field;
  m_diagram.SelectTable(field->m_pTable);
  OnAddFilterCriteria();
  return 0;
}

LRESULT CTableView::OnAddTransformedField(WPARAM w_param, LPARAM l_param) {
  auto* field = reinterpret_cast<CField*>(w_param);
  // The second parameter is handed on as the start command, where the menu command passes -1. The
  // selection is not changed.
  if (OwnsField(field)) RunTransformField(*field, static_cast<int>(l_param));
  return 0;
}

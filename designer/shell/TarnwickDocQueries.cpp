// The document's query commands (add, copy, rename) and the model commands that run when the
// focused view did not handle them: each picks a field and hands it to the project view.
#include "designer/model/TarnwickDoc.h"
#include "designer/shell/ActionDlg.h"
#include "designer/shell/SelectFieldDlg.h"
#include "designer/shell/ShellIds.h"
#include "designer/sources/QueryDialogs.h"

namespace {

// except is compared by address, so exactly one query can be left out; null leaves the list
// complete.
CStringArray QueryNames(const CTarnwickDoc& doc, const CQuery* except) {
  CStringArray names;
  for (const auto& query : doc.m_arrQueries) {
    if (query.get() != except) names.Add(query->m_strName);
  }
  return names;
}

// Expressions live in the levels, properties and measures, keyed by query, so copying a query
// object alone does not bring them. They are filed under the identifier the target has at the time
// of the call, so that must be settled first. The target need not be in the document's list yet.
void CopyExpressions(CTarnwickDoc& doc, const CQuery& from, const CQuery& to) {
  const CString from_key = from.GetIdentifier();
  const CString to_key = to.GetIdentifier();
  for (const auto& dimension : doc.m_arrDimensions) {
    for (const auto& level : dimension->m_arrLevels) {
      level->SetExpression(to_key, level->GetExpression(&from));
      for (const auto& property : level->m_arrProperties) {
        property->SetExpression(to_key, property->GetExpression(from_key));
      }
    }
  }
  for (const auto& measure : doc.m_arrMeasures) {
    if (measure->m_nKind == kMeasureStored) measure->SetExpression(to_key, measure->GetExpression(&from));
  }
}

// A new query is a change like any other: it is saved, and the next cube preview runs again.
void MakeCurrent(CTarnwickDoc& doc, std::unique_ptr<CQuery> query) {
  // The document takes ownership here, and the index that Add returns makes the new query the
  // current one.
  doc.m_nCurrentQuery = doc.m_arrQueries.Add(std::move(query));
  doc.ClampCurrentQuery();
  doc.SetChanged(true);
  // The views are told last, when the index and the changed flag are already settled.
  doc.UpdateAllViews(nullptr, HINT_NEW_CURRENT_QUERY);
}

}  // namespace

void CTarnwickDoc::RegisterQueryCommands() {
  ON_COMMAND(ID_ADD_QUERY, &CTarnwickDoc::OnAddQuery);
  ON_COMMAND(ID_COPY_QUERY, &CTarnwickDoc::OnCopyQuery);
  ON_COMMAND(ID_RENAME_QUERY, &CTarnwickDoc::OnRenameQuery);
  ON_COMMAND(ID_NEW_DIMENSION, &CTarnwickDoc::OnNewDimension);
  ON_COMMAND(ID_NEW_LEVEL, &CTarnwickDoc::OnNewLevel);
  ON_COMMAND(ID_NEW_MEASURE, &CTarnwickDoc::OnNewMeasure);
}

// The query is built only after OK, so cancelling leaves the document untouched.
void CTarnwickDoc::OnAddQuery() {
  CNewQueryDlg dialog;
  dialog.m_arrNames = QueryNames(*this, nullptr);
  if (RunModal(dialog) != IDOK) return;
  auto query = std::make_unique<CQuery>(this, true);
  query->m_strName = dialog.m_strName;
  MakeCurrent(*this, std::move(query));
}

void CTarnwickDoc::OnCopyQuery() {
  const CQuery* current = GetCurrentQuery();
  if (!current) return;
  CNewQueryDlg dialog;
  dialog.m_strTitle = u"Copy current query";
  dialog.m_arrNames = QueryNames(*this, nullptr);
  if (RunModal(dialog) != IDOK) return;
  auto query = std::make_unique<CQuery>(this, true);
  query->CopyFrom(*current, m_nFileVersion);
  // Set after CopyFrom, so that the name from the dialog stands whatever the copy brought along.
  query->m_strName = dialog.m_strName;
  // Done before the query becomes current, so that views answering the hint find its expressions
  // in place.
  CopyExpressions(*this, *current, *query);
  MakeCurrent(*this, std::move(query));
}

void CTarnwickDoc::OnRenameQuery() {
  CQuery* current = GetCurrentQuery();
  if (!current) return;
  CNewQueryDlg dialog;
  dialog.m_strTitle = u"Rename query";
  // The query's own name, which the dialog starts with, is not listed among the others.
  dialog.m_arrNames = QueryNames(*this, current);
  dialog.m_strName = current->m_strName;
  if (RunModal(dialog) != IDOK) return;
  current->m_strName = dialog.m_strName;
  ClampCurrentQuery();
  SetChanged(true);
}

// The message is posted, so the project view acts after this handler has returned. It carries the
// field's bare address: the field must still exist when the message is handled. Without a picked
// field nothing is posted.
void CTarnwickDoc::OnNewDimension() {
  if (CField* field = PickField(*this)) {
    GetProjectViewWnd().PostMessage(WM_ADD_DIMENSION_FROM_FIELD, reinterpret_cast<WPARAM>(field), 0);
  }
}

void CTarnwickDoc::OnNewMeasure() {
  if (CField* field = PickField(*this)) {
    GetProjectViewWnd().PostMessage(WM_ADD_MEASURE_FROM_FIELD, reinterpret_cast<WPARAM>(field), 0);
  }
}

void CTarnwickDoc::OnNewLevel() {
  if (CField* field = PickField(*this)) PostNewLevelFromField(*this, field);
}

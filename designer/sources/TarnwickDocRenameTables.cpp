// "Rename tables...": find and replace over the display names or the original tables.
#include "designer/model/TarnwickDoc.h"
#include "designer/model/ViewHints.h"
#include "designer/sources/DottedSourceName.h"
#include "designer/sources/FindReplaceTablesDlg.h"
#include "designer/sources/RefreshTableDlg.h"
#include "platform/core/exceptions.h"
#include "platform/core/ui_services.h"
#include "platform/data/connection.h"

namespace {

using RenameStep = CTarnwickDoc::RenameStep;

CString Replaced(const CString& text, const CString& find, const CString& replace) {
  CString result = text;
  // Changes every occurrence. With nothing to find the text comes back as it was, which the
  // callers then treat as no change.
  if (!find.IsEmpty()) result.Replace(find, replace);
  return result;
}

// Yes goes on with the change, No leaves this table alone, Cancel ends the replacement.
// Nothing when the change goes ahead.
std::optional<RenameStep> Confirm(bool confirm, const CString& question) {
  if (!confirm) return std::nullopt;
  const int answer = AfxMessageBox(question, MB_YESNOCANCEL);
  if (answer == IDCANCEL) return RenameStep::Stop;
  if (answer == IDNO) return RenameStep::Next;
  return std::nullopt;
}

bool NameTakenByOther(const CQuery& query, const CTable& table, const CString& name) {
  for (const auto& other : query.m_arrTables) {
    // The table itself is left out by address, and names that differ only in case count as the
    // same.
    if (other.get() != &table && other->m_strDisplayName.CompareNoCase(name) == 0) return true;
  }
  return false;
}

}  // namespace

// Returns Stop only when the user cancels the question. A table that is renamed, unchanged or
// refused gives Next, so the loop in OnRenameTables goes on.
RenameStep CTarnwickDoc::RenameDisplayName(CTable* table, const CString& find, const CString& replace,
                                                         bool confirm) {
  const CString& display = table->m_strDisplayName;
  const CString renamed = Replaced(display, find, replace);
  // Case is ignored, so turning "orders" into "Orders" counts as no change.
  if (renamed.CompareNoCase(display) == 0) return RenameStep::Next;
  CString question;
  question.Format(u"Do you really want to rename '%s' to '%s'?", display, renamed);
  if (const auto step = Confirm(confirm, question)) return *step;
  // An empty result is refused just like a taken name; nothing is made unique here, unlike in
  // RepointTable.
  if (renamed.IsEmpty() || NameTakenByOther(*table->m_pQuery, *table, renamed)) {
    AfxMessageBox(u"This table name already exists. Please choose another name.", MB_OK);
    return RenameStep::Next;
  }
  RenameTable(table, renamed);
  return RenameStep::Next;
}

RenameStep CTarnwickDoc::ReplaceOriginalTable(CTable* table, const CString& find,
                                                            const CString& replace, bool confirm,
                                                            const CMapStringToString& tables,
                                                            pelmaris::data::Connection& connection) {
  // Find and replace work on the dotted form the user sees, so the search text may reach across
  // the point between schema and table.
  const CString original = DottedSourceName(table->m_strSourceName);
  const CString replaced = Replaced(original, find, replace);
  if (replaced.CompareNoCase(original) == 0) return RenameStep::Next;
  CString source = replaced;
  // Back to the stored form. Only the first point becomes the line feed: "sales.Orders.Old" turns
  // into schema "sales" and table "Orders.Old".
  if (const int point = source.Find(u'.'); point >= 0) source.SetAt(point, u'\n');
  CString question;
  question.Format(u"%s\r\n\r\nDo you really want to change the original table from '%s' to '%s'?",
                  table->m_strDisplayName, original, replaced);
  if (const auto step = Confirm(confirm, question)) return *step;
  // An empty map means the source could not be listed, and the name is then taken unchecked. Only
  // the source name changes; the display name stays.
  if (tables.IsEmpty() || tables.Find(source)) {
    table->m_strSourceName = source;
    SetModifiedFlag(true);
    return RenameStep::Next;
  }
  CRefreshTableDlg dialog(&tables, false);
  dialog.m_strCaption = u"Cannot find " + replaced;
  dialog.m_strTableName = table->m_strDisplayName;
  dialog.m_strOriginalName = replaced;
  if (RunModal(dialog) != IDOK) return RenameStep::Next;
  table->m_strSourceName = dialog.m_strSelectedTable;
  SetModifiedFlag(true);
  CStringArray lines;
  // The table picked in the dialog may have other columns, so the fields are brought in line at
  // once. The connection is open here, since the map is filled only through an open one.
  CompareTableColumns(table, connection, lines);
  if (!lines.IsEmpty()) ShowTableWarnings(*table, lines);
  return RenameStep::Next;
}

void CTarnwickDoc::OnRenameTables() {
  CQuery* query = GetCurrentQuery();
  if (!query || query->m_arrTables.IsEmpty() || query->m_arrTables[0]->m_nSourceKind == kSourceTextFiles) return;
  CTable* first = query->m_arrTables[0];
  pelmaris::data::Connection connection;
  CFindReplaceTablesDlg dialog;
  try {
    connection.Open(first->m_strConnectionString);
  } catch (const _com_error&) {
    // Without the source every replaced original name is taken unchecked.
  }
  // State 0 is a closed connection; the map then stays empty, which ReplaceOriginalTable reads as
  // "do not check".
  if (connection.State() != 0) EnumerateTables(connection, first, dialog.m_mapTables);
  for (const auto& table : query->m_arrTables) {
    // Both arrays are filled in the same order, so one index stands for one table in each.
    dialog.m_arrDisplayNames.Add(table->m_strDisplayName);
    dialog.m_arrSourceNames.Add(table->m_strSourceName);
  }
  if (RunModal(dialog) != IDOK) return;
  // Neither kind of replacement adds or removes tables, so the array can be walked while they run.
  for (const auto& table : query->m_arrTables) {
    RenameStep step = RenameStep::Next;
    if (dialog.m_nLookIn == CFindReplaceTablesDlg::kLookInDisplayName) {
      step = RenameDisplayName(table.get(), dialog.m_strFind, dialog.m_strReplace, dialog.m_bConfirm);
    } else if (dialog.m_nLookIn == CFindReplaceTablesDlg::kLookInOriginalTable) {
      step = ReplaceOriginalTable(table.get(), dialog.m_strFind, dialog.m_strReplace, dialog.m_bConfirm,
                                  dialog.m_mapTables, connection);
    }
    // Tables changed before the cancel keep their new names, and the views are still updated
    // below.
    if (step == RenameStep::Stop) break;
  }
  UpdateAllViews(nullptr, HINT_NEW_CURRENT_QUERY, nullptr);
}

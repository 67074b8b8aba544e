/*
 * Shows the columns of one table and applies each command directly to the document's model. The
 * methods work on m_pTable, which must be set before they run, and rebuild m_rows after a change
 * because the rows hold raw pointers to the table's fields. OnChange and OnRefresh each open a
 * connection to the table's source and share ReadColumnsAgain; a refresh that fails goes on to
 * OnChange, so that another source table can be chosen. The two show/hide functions carry the
 * hidden flags to the dialog and back.
 */
#include "designer/sources/FieldsDlg.h"

#include "designer/sources/DottedSourceName.h"
#include "designer/sources/FindReplaceTablesDlg.h"
#include "designer/sources/ListOfTablesDlg.h"
#include "designer/sources/QueryDialogs.h"
#include "designer/sources/SchemaRows.h"
#include "designer/sources/SourcesIds.h"
#include "platform/core/exceptions.h"
#include "platform/data/ado_types.h"
#include "platform/data/connection.h"

namespace {

// False (after telling the user) when the table's source cannot be reached.
bool OpenSource(const CTable& table, pelmaris::data::Connection& connection) {
  try {
    connection.Open(table.m_strConnectionString);
    return true;
  } catch (const _com_error& error) {
    AfxMessageBox(u"Could not connect to the database.\r\n\r\n" + error.Description(), MB_OK);
    return false;
  }
}

}  // namespace

CFieldsDlg::CFieldsDlg(CTarnwickDoc* doc) : CDialogLogic(IDD_TABLE_PROPERTIES), m_pDoc(doc) {}

bool CFieldsDlg::OnInitDialog() {
  FillColumns();
  return true;
}

void CFieldsDlg::FillColumns() {
  m_rows.clear();
  for (const auto& field : m_pTable->m_arrFields) {
    // The order of the tests matters: a field that is both transformed and hidden gets the
    // transformed image.
    const int image = field->IsTransformed() ? kImageTransformed : field->m_nHidden ? kImageHidden : kImageShown;
    m_rows.push_back({field->m_strName, field->GetSchemaIniType(), image, field.get()});
  }
}

void CFieldsDlg::OnRename() {
  CRenameTableDlg dialog;
  dialog.m_pOtherNames = &m_arrOtherNames;
  dialog.m_strName = m_pTable->m_strDisplayName;
  if (RunModal(dialog) != IDOK) return;
  CString name = dialog.m_strName;
  name.Trim();
  m_pDoc->RenameTable(m_pTable, name);
  // Read back from the table, so the dialog shows the name the model holds after the renaming.
  m_strDisplayName = m_pTable->m_strDisplayName;
}

bool CFieldsDlg::ReadColumnsAgain(pelmaris::data::Connection& connection) {
  CStringArray lines;
  if (!m_pDoc->CompareTableColumns(m_pTable, connection, lines)) return false;
  // Each line reports one change; with none the document is not marked as modified.
  if (!lines.IsEmpty()) m_pDoc->SetModifiedFlag(true);
  for (const CString& line : lines) AfxMessageBox(line, MB_OK);
  // The columns may differ now, so a table with a date style has it detected again; the text that
  // comes back is not shown.
  if (m_pTable->m_nDateStyle != 0) {
    CString ignored;
    m_pDoc->DetectDateLiteralStyle(m_pTable, ignored);
  }
  FillColumns();
  return true;
}

void CFieldsDlg::OnChange() {
  CListOfTablesDlg dialog;
  pelmaris::data::Connection connection;
  if (!OpenSource(*m_pTable, connection)) return;
  try {
    // Empty variants stand for no restriction, so the schema query is not narrowed by catalog,
    // schema, name or type.
    const pelmaris::core::Variant any;
    auto rowset = connection.OpenSchema(pelmaris::data::adSchemaTables, {any, any, any, any});
    AddTableRows(*rowset, dialog.m_mapTables);
    rowset->Close();
  } catch (const _com_error& error) {
    AfxMessageBox(u"Could not enumerate tables.\r\n\r\n" + error.Description(), MB_OK);
    return;
  }
  dialog.m_strOriginalName = m_pTable->m_strSourceName;
  if (RunModal(dialog) != IDOK) return;
  // The new name has to be in the table before ReadColumnsAgain, which passes on only the table
  // and the connection.
  m_pTable->m_strSourceName = dialog.m_strSelectedTable;
  m_pDoc->SetModifiedFlag(true);
  m_strOriginalTable = DottedSourceName(m_pTable->m_strSourceName);
  if (!ReadColumnsAgain(connection)) AfxMessageBox(u"Could not refresh field list.", MB_OK | MB_ICONERROR);
}

void CFieldsDlg::OnRefresh() {
  if (AfxMessageBox(u"Are you sure you want to refresh this table?", MB_YESNO) != IDYES) return;
  pelmaris::data::Connection connection;
  if (!OpenSource(*m_pTable, connection)) return;
  if (ReadColumnsAgain(connection)) return;
  AfxMessageBox(u"Could not refresh field list. Please make sure that the underlying table exists in the database.",
                MB_OK | MB_ICONERROR);
  // OnChange opens a connection of its own, so this one is given up first.
  connection.Close();
  OnChange();
}

void CFieldsDlg::OnShowHide() {
  CShowHideColumnsDlg dialog;
  LoadShowHideColumns(*m_pTable, dialog);
  if (RunModal(dialog) != IDOK) return;
  if (StoreShowHideColumns(dialog, *m_pTable)) m_pDoc->SetModifiedFlag(true);
  FillColumns();
}

void LoadShowHideColumns(const CTable& table, CShowHideColumnsDlg& dialog) {
  for (const auto& field : table.m_arrFields) {
    if (field->m_nKind != kFieldPlain || field->m_bUsedInRelation) continue;
    dialog.m_arrColumns.Add(field->m_strName);
    // The map is used as a set: StoreShowHideColumns asks only whether the name is present, not
    // what text it carries.
    if (field->m_nHidden) dialog.m_mapHidden.SetAt(field->m_strName, u"hidden");
  }
}

bool StoreShowHideColumns(const CShowHideColumnsDlg& dialog, CTable& table) {
  bool changed = false;
  for (const auto& field : table.m_arrFields) {
    if (field->m_nKind != kFieldPlain) continue;
    const int32_t hidden = dialog.m_mapHidden.Find(field->m_strName) ? 1 : 0;
    changed = changed || hidden != field->m_nHidden;
    // Written for each plain field, even after a change was found; only the result is accumulated.
    field->m_nHidden = hidden;
  }
  return changed;
}

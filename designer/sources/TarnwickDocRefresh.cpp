// "Refresh table definitions...": every table of the current query compared with its source
// again; missing tables re-pointed or removed, columns brought in line.
#include "designer/model/SourceDialect.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/model/ViewHints.h"
#include "designer/sources/DottedSourceName.h"
#include "designer/sources/ListOfTablesDlg.h"
#include "designer/sources/RefreshTableDlg.h"
#include "platform/core/exceptions.h"
#include "platform/core/ui_services.h"
#include "platform/data/connection.h"

namespace {

// What a refresh learns across its tables.
struct RefreshRun {
  // Filled once per run by EnumerateTables, keyed by source name, so each table's m_strSourceName
  // can be looked up directly.
  CMapStringToString tables;
  // The prefix pair from the first dialog that gave a new prefix; it fills in the dialogs of the
  // missing tables that follow.
  CString old_prefix;
  CString new_prefix;
  bool changed = false;
};

// The display name that follows a new source name: a name made from the old source name is
// made from the new one in the same form; a name the user chose stays.
CString FollowingDisplayName(const CTable& table, const CString& new_source) {
  const CString& display = table.m_strDisplayName;
  // Both tests use the old source name, so this has to run before m_strSourceName is overwritten.
  if (display == DottedSourceName(table.m_strSourceName)) return DottedSourceName(new_source);
  if (display == table.GetSourceTableName()) {
    // A line feed parts schema and table: for "sales", line feed, "Orders" it is found at 5 and
    // Mid(6) gives "Orders". Without one the whole name is the table.
    const int line_feed = new_source.Find(u'\n');
    return line_feed >= 0 ? new_source.Mid(line_feed + 1) : new_source;
  }
  return display;
}

}  // namespace

void CTarnwickDoc::ShowTableWarnings(const CTable& table, const CStringArray& lines) {
  CMessagesDlg messages;
  messages.m_strCaption = u"Warnings for table {" + table.m_strDisplayName + u"}";
  for (const CString& line : lines) {
    if (!messages.m_strMessages.IsEmpty()) messages.m_strMessages += u"\r\n";
    messages.m_strMessages += line;
  }
  RunModal(messages);
}

// The display name is worked out first, while the old source name is still there to compare with.
// RenameTable does not check for duplicates, so the name is made unique here.
void CTarnwickDoc::RepointTable(CTable* table, const CString& new_source) {
  const CString display = FollowingDisplayName(*table, new_source);
  if (display != table->m_strDisplayName) RenameTable(table, MakeUniqueTableName(display, false));
  table->m_strSourceName = new_source;
  SetModifiedFlag(true);
}

void CTarnwickDoc::OnRefreshTableDefinitions() {
  if (AfxMessageBox(u"Are you sure you want to refresh table definitions?", MB_YESNO) != IDYES) return;
  RefreshTableDefinitions();
}

void CTarnwickDoc::RefreshTableDefinitions() {
  CQuery* query = GetCurrentQuery();
  if (!query || query->m_arrTables.IsEmpty()) return;
  // Tables, relations and fields may be removed below, so no selection may go on pointing at them.
  query->m_pSelectedTable = nullptr;
  query->m_pSelectedRelation = nullptr;
  for (const auto& table : query->m_arrTables) table->m_pSelectedField = nullptr;
  CTable* first = query->m_arrTables[0];
  // The first table speaks for the whole query: its kind decides here, and its connection string
  // opens the one connection used for all the comparisons.
  if (first->m_nSourceKind == kSourceTextFiles) return;

  CWaitCursor wait;
  pelmaris::data::Connection connection;
  try {
    connection.Open(first->m_strConnectionString);
  } catch (const _com_error& error) {
    AfxMessageBox(u"Could not connect to the database.\r\n\r\n" + error.Description(), MB_OK);
    OnDatabaseProperties();
    return;
  }
  RefreshRun run;
  // EnumerateTables has already shown the error, so the refresh ends without a second message.
  if (EnumerateTables(connection, first, run.tables) == -1) return;
  for (int table_idx = 0; table_idx < query->m_arrTables.GetSize(); ++table_idx) {
    CTable* table = query->m_arrTables[table_idx];
    if (!run.tables.Find(table->m_strSourceName)) {
      // Set even if the dialog is cancelled, since a missing table rules out "No change detected."
      run.changed = true;
      CRefreshTableDlg dialog(&run.tables, true);
      dialog.m_strCaption = u"Cannot find " + table->m_strDisplayName;
      dialog.m_strTableName = table->m_strDisplayName;
      dialog.m_strOriginalName = DottedSourceName(table->m_strSourceName);
      dialog.m_strOldPrefix = run.old_prefix;
      dialog.m_strNewPrefix = run.new_prefix;
      if (RunModal(dialog) == IDOK) {
        if (dialog.m_bRemove) {
          DeleteTable(table);
          // The next table moves into the freed place. After removing index 2 the counter drops to
          // 1, and the loop's increment brings it back to 2.
          --table_idx;
          continue;
        }
        // Only the first new prefix is kept; later dialogs start from it but do not replace it.
        if (run.new_prefix.IsEmpty() && !dialog.m_strNewPrefix.IsEmpty()) {
          run.old_prefix = dialog.m_strOldPrefix;
          run.new_prefix = dialog.m_strNewPrefix;
        }
        RepointTable(table, dialog.m_strSelectedTable);
      }
    }
    // A table whose dialog was cancelled keeps its source name and still goes through the steps
    // from here on.
    RecordSourceDialect(*table, connection);
    CStringArray lines;
    CompareTableColumns(table, connection, lines);
    if (!lines.IsEmpty()) {
      run.changed = true;
      SetModifiedFlag(true);
      ShowTableWarnings(*table, lines);
    }
    // Only a table that already has a date style is probed again. This comes after the comparison
    // because the probe uses the quote style found there. If no style fits, the old one stays, and
    // the message is dropped.
    if (table->m_nDateStyle != 0) {
      CString ignored;
      DetectDateLiteralStyle(table, ignored);
    }
  }
  if (!run.changed) AfxMessageBox(u"No change detected.", MB_OK);
  connection.Close();
  // Needed without changes too, as the selections were cleared at the start.
  UpdateAllViews(nullptr, HINT_NEW_CURRENT_QUERY, nullptr);
}

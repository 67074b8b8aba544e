// Linking Access tables and Excel sheets: the source's catalog lists them, the user ticks
// them in the plain table chooser.
#include "designer/model/DesignerServices.h"
#include "designer/model/IdentifierQuoting.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/model/ViewHints.h"
#include "designer/shell/ShellIds.h"
#include "designer/sources/LinkSection.h"
#include "designer/sources/PathParts.h"
#include "designer/sources/SourceFileChoice.h"
#include "designer/sources/TableDlg.h"
#include "designer/sources/TextFileSearch.h"
#include "platform/core/exceptions.h"
#include "platform/core/profile.h"
#include "platform/core/ui_services.h"
#include "platform/data/connection.h"
#include "platform/data/connection_string.h"

using pelmaris::data::QuotedConnectionValue;

namespace {

// Catalog entries of the listed types, name -> type.
void ListCatalog(pelmaris::data::Connection& connection, std::initializer_list<const char16_t*> types,
                 CMapStringToString& tables) {
  // An entry is kept only if its type equals one of the listed texts exactly, so system tables,
  // for example, stay out of the chooser.
  for (const auto& entry : connection.Session().CatalogTables()) {
    const CString type(entry.type);
    for (const char16_t* listed : types) {
      if (type == listed) tables.SetAt(CString(entry.name), type);
    }
  }
}

std::unique_ptr<CTable> NewFileTable(CTarnwickDoc& doc, CQuery& query, const CString& connection_string, int kind,
                                     const CString& name) {
  // The display name is made unique against the tables already in the document's current query, so
  // each table has to be added before the next one is created. The source name stays as the
  // catalog gave it, because the columns are looked up by it.
  auto table = std::make_unique<CTable>();
  table->m_pQuery = &query;
  table->m_strConnectionString = connection_string;
  table->m_nSourceKind = kind;
  table->m_strDisplayName = doc.MakeUniqueTableName(name, true);
  table->m_strSourceName = name;
  // Both go through the Jet provider, which takes brackets.
  table->m_nQuoteStyle = kQuoteBrackets;
  return table;
}

// The table's columns from "select * from [name]"; false (after telling the user) when it
// cannot be read.
bool ReadColumnsBracketed(CTable& table, pelmaris::data::Connection& connection) {
  try {
    auto recordset = connection.Execute(u"select * from " + QuoteIdentifier(kQuoteBrackets, table.m_strSourceName));
    // The state is tested before the field count because a closed recordset has no fields to
    // count.
    for (int column_idx = 0; recordset->State() != 0 && column_idx < recordset->FieldCount(); ++column_idx) {
      // Each field is given the table's address. It stays valid when the unique_ptr is later moved
      // into the query, since the table itself does not move.
      const auto& column = recordset->GetField(column_idx);
      table.AddField(std::make_unique<CField>(column.Name(), column.Type(), CString(), &table));
    }
    if (recordset->State() != 0) recordset->Close();
    return true;
  } catch (const _com_error& error) {
    AfxMessageBox(error.Description(), MB_OK);
    return false;
  }
}

}  // namespace

CString CTarnwickDoc::AccessConnectionString(const CString& path) {
  // The last six characters decide, in any case: "Sales.ACCDB" gets the ACE provider, while
  // "Sales.mdb" and every other ending get Jet 4.0, which cannot read the newer format.
  if (path.Right(6).CompareNoCase(u".accdb") == 0) {
    return u"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + QuotedConnectionValue(path) +
           u";Persist Security Info=False;";
  }
  return u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuotedConnectionValue(path) + u";";
}

CString CTarnwickDoc::ExcelConnectionString(const CString& path) {
  // Extended Properties holds a list with its own semicolon, so it needs the inner double quotes.
  // HDR=Yes takes the column names from the first row of a sheet.
  return u"Provider=Microsoft.Jet.OLEDB.4.0;Extended Properties=\"Excel 8.0;HDR=Yes\";Data Source=" +
         QuotedConnectionValue(path) + u";";
}

void CTarnwickDoc::OnLinkAccess() {
  // Without a current query there is nothing to link into, so the user is not asked for a file.
  if (!GetCurrentQuery()) return;
  const std::vector<CString> chosen = Services().chooseSourceFiles(
      {u"Data files (*.mdb; *.accdb)|*.mdb;*.accdb|All files (*.*)|*.*||",
       pelmaris::core::GetProfileString(kLinkSection, u"AccessDefaultDirectory"), false});
  if (chosen.empty()) return;
  OnLinkAccessFile(chosen.front());
}

void CTarnwickDoc::OnLinkAccessFile(const CString& path) {
  CQuery* query = GetCurrentQuery();
  if (!query) return;
  // The folder is remembered before the file is opened, so it is kept even when linking fails.
  pelmaris::core::WriteProfileString(kLinkSection, u"AccessDefaultDirectory", FolderPart(path));
  LinkAccessTables(query, AccessConnectionString(path));
}

// Serves both a newly picked file and further tables of a source already linked. The connection
// string is a copy, so a caller may pass the one held by a table of the query that is being
// extended. One connection lists the catalog, reads the columns and finds the relations.
void CTarnwickDoc::LinkAccessTables(CQuery* query, CString connection_string) {
  // Throws when the query already uses another source, before anything is opened or shown.
  CheckSameSource(connection_string);
  CTableDlg chooser;
  pelmaris::data::Connection connection;
  try {
    CWaitCursor wait;
    connection.Open(connection_string);
    ListCatalog(connection, {u"LINK", u"VIEW", u"TABLE", u"PASS-THROUGH"}, chooser.m_mapTables);
  } catch (const _com_error& error) {
    // An empty list would only hide why nothing can be linked.
    AfxMessageBox(error.Description(), MB_OK);
    return;
  }
  if (RunModal(chooser) != IDOK) return;
  CWaitCursor wait;
  // The chooser emptied all values when it opened and OK set "1" for the ticked rows, so any other
  // value means not chosen.
  for (const auto& [name, value] : chooser.m_mapTables) {
    if (value != u"1") continue;
    auto table = NewFileTable(*this, *query, connection_string, kSourceAccess, name);
    // The user has already been told why; the table is discarded and the remaining choices are
    // still tried.
    if (!ReadColumnsBracketed(*table, connection)) continue;
    query->AddTable(std::move(table));
    SetModifiedFlag(true);
  }
  DetectRelations(query, connection_string, connection);
  UpdateAllViews(nullptr, HINT_NEW_CURRENT_QUERY, nullptr);
  UpdateAllViews(nullptr, HINT_DIAGRAM_TAKES_FOCUS, nullptr);
}

void CTarnwickDoc::OnLinkExcel() {
  if (!GetCurrentQuery()) return;
  const std::vector<CString> chosen =
      Services().chooseSourceFiles({u"Excel files (*.xls)|*.xls|All files (*.*)|*.*||",
                         pelmaris::core::GetProfileString(kLinkSection, u"ExcelDefaultDirectory"), true});
  CStringArray paths;
  for (const CString& path : chosen) paths.Add(path);
  OnLinkExcelFiles(paths);
}

void CTarnwickDoc::OnLinkExcelFiles(const CStringArray& paths) {
  CQuery* query = GetCurrentQuery();
  if (!query || paths.IsEmpty()) return;
  // The first path is there to read because an empty list has returned above.
  pelmaris::core::WriteProfileString(kLinkSection, u"ExcelDefaultDirectory", FolderPart(paths[0]));
  CTextFileSearch search;
  for (const CString& path : paths) search.AddFile(path);
  if (!search.FindFirst()) {
    AfxMessageBox(u"No such file", MB_OK);
    return;
  }
  // The first file the search finds stands for all of them: it supplies the connection, the list
  // of sheets and the columns.
  const CString connection_string = ExcelConnectionString(search.GetCurrentPath());
  // The path is already part of the connection string, so the search is not needed while the
  // dialog is open.
  search.CloseFind();
  CTableDlg chooser;
  pelmaris::data::Connection connection;
  try {
    CWaitCursor wait;
    connection.Open(connection_string);
    ListCatalog(connection, {u"TABLE"}, chooser.m_mapTables);
  } catch (const _com_error& error) {
    AfxMessageBox(error.Description(), MB_OK);
  }
  if (RunModal(chooser) != IDOK) return;
  for (const auto& [name, value] : chooser.m_mapTables) {
    if (value != u"1") continue;
    auto table = NewFileTable(*this, *query, connection_string, kSourceExcel, name);
    // Every chosen path is kept with each table, not just the one that was opened.
    for (const CString& path : paths) table->m_arrSourceFiles.Add(path);
    // The columns come from the catalog here, without running a select. The continue in the
    // handler belongs to the loop over the sheets, so a sheet that fails halfway is dropped
    // together with the fields it already has.
    try {
      for (const auto& column : connection.Session().CatalogColumns(name.Str())) {
        table->AddField(std::make_unique<CField>(CString(column.name), column.type, CString(), table.get()));
      }
    } catch (const _com_error& error) {
      AfxMessageBox(error.Description(), MB_OK);
      continue;
    }
    query->m_arrTables.Add(std::move(table));
    SetModifiedFlag(true);
  }
  UpdateAllViews(nullptr, HINT_NEW_CURRENT_QUERY, nullptr);
}

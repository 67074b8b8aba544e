// Linking text files through the import wizard, and the file list of a text table.
#include "designer/model/DesignerServices.h"
#include "designer/model/IdentifierQuoting.h"
#include "designer/model/TarnwickDoc.h"
#include "designer/model/ViewHints.h"
#include "designer/shell/ShellIds.h"
#include "designer/sources/LinkSection.h"
#include "designer/sources/PathParts.h"
#include "designer/textfiles/FileListDlg.h"
#include "designer/textfiles/TextFileChooser.h"
#include "designer/textfiles/TextFileNames.h"
#include "designer/textfiles/TextFileSheet.h"
#include "platform/core/exceptions.h"
#include "platform/core/profile.h"

void CTarnwickDoc::RegisterTextFileCommands() {
  ON_COMMAND(ID_LINK_TEXT_FILES, &CTarnwickDoc::OnLinkTextFiles);
  ON_COMMAND(ID_ADD_MORE_FILES, &CTarnwickDoc::OnAddMoreFiles);
}

// Collects the accepted paths in a sheet, suggests a table name from the first file found and runs
// the wizard. The query stays as it was until the wizard finishes.
void CTarnwickDoc::OnLinkTextFiles() {
  CQuery* query = GetCurrentQuery();
  if (!query) return;
  TextFileChoice choice;
  choice.start_folder = pelmaris::core::GetProfileString(kLinkSection, kTextFilesDefaultDirectory);
  const auto paths = Services().chooseTextFiles(choice);
  if (!paths) return;
  CTextFileSheet sheet(true);
  int accepted = 0;
  for (const CString& path : *paths) {
    if (!AcceptTextFileName(path)) continue;
    sheet.AddFile(path);
    ++accepted;
  }
  // AcceptTextFileName has already told the user about each refused name, so the command ends here
  // without a message of its own.
  if (accepted == 0) AfxThrowUserException();
  // The search serves only to turn the first entry into a real path; it is closed again before the
  // wizard starts searches for its preview.
  if (sheet.FindFirst()) {
    const CString path = sheet.GetCurrentPath();
    // Written before the wizard shows, so a cancelled wizard still remembers the folder.
    pelmaris::core::WriteProfileString(kLinkSection, kTextFilesDefaultDirectory, FolderPart(path));
    sheet.m_pageFirst.m_strTableName = MakeUniqueTableName(TableNameFromFileName(FileNamePart(path)), true);
    sheet.CloseFind();
  }
  if (RunModal(sheet) != ID_WIZFINISH) return;
  auto table = std::make_unique<CTable>();
  table->m_nQuoteStyle = kQuoteBrackets;
  // The table is filled while this function still owns it, because the move into AddTable leaves
  // the local pointer null.
  sheet.FillTable(table.get(), query);
  query->AddTable(std::move(table));
  UpdateAllViews(nullptr, HINT_NEW_CURRENT_QUERY, nullptr);
  SetModifiedFlag(true);
}

// Edits the file list of the query's first table; other tables are not considered.
void CTarnwickDoc::OnAddMoreFiles() {
  CQuery* query = GetCurrentQuery();
  if (!query || query->m_arrTables.IsEmpty()) return;
  CTable* table = query->m_arrTables[0];
  CFileListDlg dialog(Services());
  // The dialog gets copies of the paths, so the table's own list is unchanged if the user cancels.
  for (const CString& path : table->m_arrSourceFiles) dialog.m_files.Add(path);
  if (RunModal(dialog) != IDOK) return;
  table->m_arrSourceFiles.RemoveAll();
  for (const CString& path : dialog.m_files) table->m_arrSourceFiles.Add(path);
  SetModifiedFlag(true);
  UpdateAllViews(nullptr, HINT_NEW_CURRENT_QUERY, nullptr);
}

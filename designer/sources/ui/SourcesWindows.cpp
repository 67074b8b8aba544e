/*
 * Links the logic classes of the data-source dialogs with the window classes that show them, and
 * opens the toolkit's file dialog for the file links. RegisterSourcesWindows has to run before one
 * of these logic classes goes to RunModal, since the pairs registered here tell the runner which
 * window to build. ShowSourceFileDialog stands apart from that scheme: it needs no registration
 * and can be handed to the document's services as a plain function.
 */
#include "designer/sources/ui/SourcesWindows.h"

#include <wx/filedlg.h>

#include "designer/sources/ui/DSNPropertySheetWindow.h"
#include "designer/sources/ui/DatabaseDlgWindow.h"
#include "designer/sources/ui/FieldsDlgWindow.h"
#include "designer/sources/ui/FindReplaceTablesDlgWindow.h"
#include "designer/sources/ui/JoinPropertiesDlgWindow.h"
#include "designer/sources/ui/OracleDlgWindow.h"
#include "designer/sources/ui/QueryDialogsWindow.h"
#include "designer/sources/ui/RefreshTableDlgWindow.h"
#include "designer/sources/ui/SqlServerDlgWindow.h"
#include "designer/sources/ui/TableODBCDlgWindow.h"
#include "platform/ui/wx_text.h"

namespace {

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

// The design's filters end in "||"; the toolkit's wildcard has no empty pair at the end.
wxString ToWildcard(const CString& filter) {
  // "Text|*.txt||" loses both bars and becomes "Text|*.txt". A filter of bars alone ends empty,
  // which also ends the loop.
  wxString wildcard = ToWx(filter);
  while (wildcard.EndsWith("|")) wildcard.RemoveLast();
  return wildcard;
}

}  // namespace

std::vector<CString> ShowSourceFileDialog(const SourceFileChoice& choice) {
  // The must-exist flag goes only with a single choice, so a caller that takes several files
  // cannot count on it.
  const long style = wxFD_OPEN | (choice.multiple ? wxFD_MULTIPLE : wxFD_FILE_MUST_EXIST);
  wxFileDialog dialog(pelmaris::ui::DialogParent(), "Open", ToWx(choice.folder), wxString(), ToWildcard(choice.filter),
                      style);
  if (dialog.ShowModal() != wxID_OK) return {};
  wxArrayString paths;
  // GetPath is not meant for a dialog with wxFD_MULTIPLE, so the same flag that set the style
  // picks the call that reads the result.
  if (choice.multiple) dialog.GetPaths(paths);
  else paths.Add(dialog.GetPath());
  std::vector<CString> chosen;
  for (const wxString& path : paths) chosen.push_back(ToCString(path));
  return chosen;
}

void RegisterSourcesWindows() {
  // The first type is the logic given to RunModal, the second its window. A new dialog needs its
  // own line here.
  pelmaris::ui::RegisterDialogWindow<CTableODBCDlg, CTableODBCDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CTableDlg, CTableDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CJoinPropertiesDlg, CJoinPropertiesDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CDatabaseDlg, CDatabaseDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CConnectDlg, CConnectDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CRefreshTableDlg, CRefreshTableDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CListOfTablesDlg, CListOfTablesDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CMessagesDlg, CMessagesDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CFindReplaceTablesDlg, CFindReplaceTablesDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CRenameTableDlg, CRenameTableDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CFieldsDlg, CFieldsDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CDSNPropertySheet, CDSNPropertySheetWindow>();
  pelmaris::ui::RegisterDialogWindow<CNewQueryDlg, CNewQueryDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CShowHideColumnsDlg, CShowHideColumnsDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CSQLQueryDlg, CSQLQueryDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<COracleDlg, COracleDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<COracleExpressDlg, COracleExpressDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<COracleHomeSelectionDlg, COracleHomeSelectionDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CSQLServerDlg, CSQLServerDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CSQLServerDatabaseDlg, CSQLServerDatabaseDlgWindow>();
}

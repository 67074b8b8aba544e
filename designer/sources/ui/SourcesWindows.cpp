#include "designer/sources/ui/SourcesWindows.h"

#include "designer/sources/ui/DatabaseDlgWindow.h"
#include "designer/sources/ui/JoinPropertiesDlgWindow.h"
#include "designer/sources/ui/TableODBCDlgWindow.h"

void RegisterSourcesWindows() {
  pelmaris::ui::RegisterDialogWindow<CTableODBCDlg, CTableODBCDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CTableDlg, CTableDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CJoinPropertiesDlg, CJoinPropertiesDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CDatabaseDlg, CDatabaseDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CConnectDlg, CConnectDlgWindow>();
}

/*
 * Pairs the logic classes of the sending, copying and waiting dialogs with the window classes that
 * show them. Only types are named here; no dialog is created until some code runs one.
 */
#include "dashboard/shell/ui/DashboardDialogWindows.h"

#include "dashboard/shell/ui/CopyToFolderDlgWindow.h"
#include "dashboard/shell/ui/FTPDlgWindow.h"
#include "dashboard/shell/ui/GmailDlgWindow.h"
#include "dashboard/shell/ui/SendEmailDlgWindow.h"
#include "dashboard/shell/ui/SendToDlgWindow.h"
#include "dashboard/shell/ui/SendViaDlgWindow.h"
#include "dashboard/shell/ui/WaitDlgWindow.h"

// A further dialog of this group needs its own pair in this list.
void RegisterDashboardDialogWindows() {
  pelmaris::ui::RegisterDialogWindow<CWaitDlg, CWaitDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CSendEmailDlg, CSendEmailDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CSendToDlg, CSendToDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CSendViaDlg, CSendViaDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CCopyToFolderDlg, CCopyToFolderDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CFTPDlg, CFTPDlgWindow>();
  pelmaris::ui::RegisterDialogWindow<CGmailDlg, CGmailDlgWindow>();
}

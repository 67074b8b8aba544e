/*
 * Pairs the logic classes of the designer's dialogs with their window classes: dependencies and
 * their import, find and replace, variables, the registry and styles. The calls only record the
 * pairs, and the dialogs are created later, when a command needs one.
 */
#include "dashboard/shell/ui/DesignerDialogWindows.h"

#include "dashboard/shell/ui/DependsDlgWindow.h"
#include "dashboard/shell/ui/FindAndReplaceDlgWindow.h"
#include "dashboard/shell/ui/ImportDependencyDlgWindows.h"
#include "dashboard/shell/ui/OrganizeStylesDlgWindow.h"
#include "dashboard/shell/ui/RegistryDlgWindow.h"
#include "dashboard/shell/ui/SaveStyleDlgWindow.h"
#include "dashboard/shell/ui/VariableEditDlgWindows.h"
#include "dashboard/shell/ui/VariablesDlgWindow.h"

void RegisterDesignerDialogWindows() {
  using pelmaris::ui::RegisterDialogWindow;
  // The logic class comes first and the window that shows it second. CDependsDlgWindow, for
  // example, is built on a reference to a CDependsDlg.
  RegisterDialogWindow<CDependsDlg, CDependsDlgWindow>();
  RegisterDialogWindow<CFindAndReplaceDlg, CFindAndReplaceDlgWindow>();
  RegisterDialogWindow<CImportImageDependencyDlg, CImportImageDependencyDlgWindow>();
  RegisterDialogWindow<CImportTextDependencyDlg, CImportTextDependencyDlgWindow>();
  RegisterDialogWindow<CVariablesDlg, CVariablesDlgWindow>();
  RegisterDialogWindow<CVariableDlg, CVariableDlgWindow>();
  RegisterDialogWindow<CVariableDateDlg, CVariableDateDlgWindow>();
  RegisterDialogWindow<CVariableRegistryDlg, CVariableRegistryDlgWindow>();
  RegisterDialogWindow<CRegistryDlg, CRegistryDlgWindow>();
  RegisterDialogWindow<CSaveStyleDlg, CSaveStyleDlgWindow>();
  RegisterDialogWindow<COrganizeStylesDlg, COrganizeStylesDlgWindow>();
}

/*
 * Runs each dialog on the document's data and turns its outcome into a modified flag, a saved
 * style file or nothing. The dialogs differ in when their edits count: dependencies change the
 * document while the dialog is open, variables count on OK, and the style commands work on style
 * files without setting the flag.
 */
#include "dashboard/shell/DocumentDialogCommands.h"

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/engine/Styles.h"
#include "dashboard/shell/DependsDlg.h"
#include "dashboard/shell/KnownFiles.h"
#include "dashboard/shell/OrganizeStylesDlg.h"
#include "dashboard/shell/SaveStyleDlg.h"
#include "dashboard/shell/TemplateScan.h"
#include "dashboard/shell/VariablesDlg.h"
#include "platform/core/folders.h"

void OnDependencies(CDashboardDoc& document) {
  CDependsDlg dialog(document);
  dialog.m_strPreviewFolder = document.GetFilePreviewFolder();
  // Must come before the dialog runs, because selecting an entry extracts its file into this
  // folder.
  pelmaris::core::CreateDirectoryRecursive(dialog.m_strPreviewFolder);
  RunModal(dialog);
  // The dialog's own flag decides, not how it was closed, since its changes are already in the
  // document.
  if (dialog.m_bChanged) document.SetModifiedFlag();
}

void OnScanTemplateDependencies(CDashboardDoc& document) {
  // A scan that returns 0 leaves the modified flag as it was.
  if (ScanTemplateDependencies(document, GetKnownFiles()) > 0) document.SetModifiedFlag();
}

// Lists the variables without working any out: only Preview runs one.
void OnVariables(CDashboardDoc& document) {
  CVariablesDlg dialog(document.m_arrVariables);
  // OK marks the document modified even when no variable was edited.
  if (RunModal(dialog) == IDOK) document.SetModifiedFlag();
}

bool OnSaveStyle(CDashboardDoc& document) {
  if (!document.m_pShownItem) return false;
  CSaveStyleDlg dialog;
  dialog.m_strFolder = GetStyleFolderFor(*document.m_pShownItem);
  if (RunModal(dialog) != IDOK) return false;
  // A failed save returns false just as a cancelled dialog does, and the menu is not rebuilt.
  if (!SaveStyle(*document.m_pShownItem, dialog.m_strFolder, dialog.m_strName)) return false;
  document.GetServices().fillApplyStyleMenu();  // the new style is offered at once
  return true;
}

void OnOrganizeStyles() {
  COrganizeStylesDlg dialog;
  dialog.m_strStorage = GetStylesFolder();
  RunModal(dialog);
}

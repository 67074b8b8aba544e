#pragma once
// The "File list" dialog: the files and patterns behind a text table, edited as rows.
#include <vector>

#include "designer/model/DesignerServices.h"
#include "designer/textfiles/TextFilesIds.h"
#include "platform/core/collections.h"
#include "platform/core/dialog_logic.h"

class CFileListDlg : public CDialogLogic {
 public:
  explicit CFileListDlg(const CDesignerServices& services);

  // The rows take the entries of m_files, which is emptied while the dialog is open.
  bool OnInitDialog() override;
  // Refused (after the message) while the list is empty; else m_files takes the rows.
  bool OnOK() override;
  bool OnCancel() override;

  // Add: the open-file dialog, then AddPaths.
  void OnAdd();
  // Appends each accepted path that no row holds yet (ignoring case).
  void AddPaths(const CStringArray& paths);
  // Removes the rows, given in any order.
  void DeleteRows(std::vector<int> rows);
  static bool CanDelete(int selected_count) { return selected_count > 0; }
  // The window tells how many rows are selected; Delete follows.
  void OnSelectionChanged(int selected_count) { EnableControl(IDC_DELETE, CanDelete(selected_count)); }
  static bool CanModify(int selected_count) { return selected_count == 1; }
  // The end of a label edit that was not cancelled: false (after the message) when another
  // row holds the text, ignoring case; the window then reopens the editor with the text.
  bool OnEndLabelEdit(int row, const CString& text);

  CStringArray m_files;
  std::vector<CString> m_rows;

 private:
  const CDesignerServices& m_services;
};

#pragma once
// The "File list" dialog's window: the rows in a list whose labels are edited in place.
#include <wx/listctrl.h>

#include "designer/textfiles/FileListDlg.h"
#include "platform/ui/dialog_window.h"

class CFileListDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CFileListDlgWindow(wxWindow* parent, CFileListDlg& logic);

 protected:
  void TransferIn() override;

 private:
  void ShowRows();
  void SelectionChanged();
  std::vector<int> SelectedRows() const;
  void OnDelete();
  void OnModify();
  void OnEndLabelEdit(wxListEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  // Delete and F2 act on rows only while no label editor is open; in it they edit text.
  void SetRowKeys(bool on);

  CFileListDlg& m_logic;
  wxListCtrl* m_list;
};

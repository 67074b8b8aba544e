/*
 * Declares the windows for replacing text in table names and for renaming one table. Each holds a
 * reference to a logic object that must outlive it, and pointers to child controls that wxWidgets
 * destroys together with the window.
 */
#pragma once
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "designer/sources/FindReplaceTablesDlg.h"
#include "platform/ui/dialog_window.h"

// "Find and Replace on table names".
class CFindReplaceTablesDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CFindReplaceTablesDlgWindow(wxWindow* parent, CFindReplaceTablesDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;
  void RefreshFromLogic() override;

 private:
  CFindReplaceTablesDlg& m_logic;
  wxComboBox* m_find;
  wxComboBox* m_replace;
  wxChoice* m_lookIn;
  wxCheckBox* m_confirm;
};

// "Rename table": one display name.
class CRenameTableDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CRenameTableDlgWindow(wxWindow* parent, CRenameTableDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;

 private:
  CRenameTableDlg& m_logic;
  wxTextCtrl* m_name;
};

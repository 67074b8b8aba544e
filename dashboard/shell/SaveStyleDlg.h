#pragma once
// "Save Style": the name under which the shown item's style is stored in its report type's
// folder, with the styles already there offered in the combo box.
#include "platform/core/collections.h"
#include "platform/core/dialog_logic.h"

class CSaveStyleDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 428;
  static constexpr int IDC_NAMES = 1073;

  CSaveStyleDlg() : CDialogLogic(IDD) {}

  bool OnInitDialog() override;
  // The names of the folder's styles, sorted ignoring case.
  void FillNames();
  // Refuses a name that SaveStyle would refuse; asks before overwriting an existing style
  // (Cancel keeps the dialog open).
  bool OnOK() override;
  CString GetPath() const;

  CString m_strFolder;  // set by the caller, which creates it
  CString m_strName;
  CStringArray m_arrNames;  // the combo box's list
};

#pragma once
// "Filter": a top or bottom function and its argument for the pivot state.
#include <vector>

#include "platform/core/dialog_logic.h"

class CTopTenDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 151;
  static constexpr int IDC_FUNCTION = 1003;
  static constexpr int IDC_VALUE = 1005;

  CTopTenDlg() : CDialogLogic(IDD) { m_strCaption = u"Filter"; }

  // The choices in the order the sorted list shows them.
  static const std::vector<CString>& GetFunctions();
  // The first choice that begins with m_strFunction, ignoring case; -1 for none.
  int GetInitialSelection() const;
  // A value that is not a non-negative number is refused with a message; an accepted one is
  // kept with a point as its decimal mark (it goes into the query as it stands).
  bool OnOK() override;
  // The value as the user reads and types numbers: with the locale's decimal symbol.
  CString GetShownValue() const;

  CString m_strValue;
  CString m_strFunction;
};

// Runs the dialog on the preset function and argument; true on OK, with the choice in them.
bool RunTopTenDialog(CString& function, CString& argument);

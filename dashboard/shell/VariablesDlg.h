#pragma once
// "Variables": lists the dashboard's variables and creates, changes, deletes and tries them.
// Changes are made to the live array at once; the result (IDOK) only says that something
// changed, for the caller to mark the document modified.
#include <vector>

#include "dashboard/engine/Variable.h"
#include "platform/core/collections.h"
#include "platform/core/dialog_logic.h"

class CVariablesDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 424;
  static constexpr int IDC_LIST = 1054;
  static constexpr int IDC_NEW = 1055;
  static constexpr int IDC_MODIFY = 1060;
  static constexpr int IDC_DELETE = 1005;
  static constexpr int IDC_PREVIEW = 1078;
  // Menu 431's first pop-up, under "New...".
  static constexpr UINT ID_NEW_DATE = 33006;
  static constexpr UINT ID_NEW_REGISTRY = 33021;
  static constexpr UINT ID_NEW_SCRIPT = 33005;

  explicit CVariablesDlg(COwningArray<CVariable>& variables);

  bool OnInitDialog() override;
  void OnSelChange(int index);
  // A command of the "New..." menu: the editing dialog of its kind; OK appends the variable.
  void OnNewVariable(UINT command);
  // "Modify..." and a double click: the editing dialog of the selected variable's kind.
  void OnModify();
  void OnDelete();
  void OnPreview();
  // "Close" and Escape: IDOK when something changed, else IDCANCEL.
  bool OnOK() override;
  bool OnCancel() override;

  const std::vector<CVariable*>& GetEntries() const { return m_arrEntries; }
  int GetSelection() const { return m_nSelection; }
  bool m_bChanged = false;

 private:
  CVariable* Selected() const;
  bool CanEditSelected() const;
  void FillList();
  void UpdateButtons();
  // Runs the editing dialog of the kind; true when it ended with OK.
  bool RunEditDialog(CVariable& variable, bool modify);

  COwningArray<CVariable>& m_arrVariables;
  std::vector<CVariable*> m_arrEntries;  // list order (names sorted)
  int m_nSelection = -1;
};

#pragma once
// The properties of a dimension: name, kind, the "All" level's name and the same-name flag.
#include "designer/model/TarnwickDoc.h"
#include "platform/core/dialog_logic.h"

class CDimensionDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 246;
  static constexpr int IDC_NAME = 1149;
  static constexpr int IDC_STANDARD = 1247;
  static constexpr int IDC_TIME = 1261;
  static constexpr int IDC_PARENT_CHILD = 1262;
  static constexpr int IDC_ALL_LEVEL_NAME = 1279;
  static constexpr int IDC_SAME_NAME_SIBLINGS = 1260;

  CDimensionDlg(CDimension* dimension, CTarnwickDoc* doc);

  // The caller's part: fills the members from the dimension, and stores them back on OK.
  void LoadFromDimension();
  void StoreToDimension();

  bool OnOK() override;

  CDimension* m_pDimension;
  CTarnwickDoc* m_pDoc;
  CString m_name;
  int m_kind = 0;
  CString m_allLevelName;
  int m_allowSameNameSiblings = 0;
};

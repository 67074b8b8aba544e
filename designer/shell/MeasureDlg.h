#pragma once
// The properties of a stored measure: name, value expression, aggregate, number format and
// the two flags.
#include <vector>

#include "designer/model/TarnwickDoc.h"
#include "designer/shell/DialogChecks.h"
#include "designer/shell/DialogEdit.h"
#include "designer/shell/PopupMenuItem.h"
#include "platform/core/dialog_logic.h"

class CMeasureDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 251;
  static constexpr int IDC_NAME = 1149;
  static constexpr int IDC_VALUE = 1165;
  static constexpr int IDC_ARROW = 1166;
  static constexpr int IDC_FUNCTION = 1167;
  static constexpr int IDC_SHOW_AGGREGATE = 1280;
  static constexpr int IDC_DIGITS = 1150;
  static constexpr int IDC_DIGITS_SPIN = 1271;
  static constexpr int IDC_THOUSANDS = 1272;
  static constexpr int IDC_HIDDEN = 1260;

  explicit CMeasureDlg(CMeasure* measure);

  static const std::vector<CString>& GetAggregates();

  // The caller's part: fills the members from the measure, and stores them back on OK.
  void LoadFromMeasure();
  void StoreToMeasure();

  // Selects the aggregate that begins with m_aggregate (from the second item on).
  bool OnInitDialog() override;
  bool OnOK() override;

  CPopupMenu BuildArrowMenu() const;
  bool OnCommand(UINT id);

  void SetEdit(CDialogEdit* edit) { m_pEdit = edit ? edit : &m_ownEdit; }
  CTextDialogEdit& GetOwnEdit() { return m_ownEdit; }

  CMeasure* m_pMeasure;
  CTarnwickDoc* m_pDoc = nullptr;
  CString m_name;
  CString m_value;
  CString m_valueType;
  CString m_aggregate;
  int m_hidden = 0;
  CString m_digits = kDefaultFormatDigits;
  int m_thousandsSeparator = kDefaultThousandsSeparator;
  int m_showAggregateInName = 0;

 private:
  CTextDialogEdit m_ownEdit{m_value};
  CDialogEdit* m_pEdit = &m_ownEdit;
};

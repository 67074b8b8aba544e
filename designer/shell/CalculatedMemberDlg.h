#pragma once
// A calculated member: name, MDX formula (with operators and stored measures from a menu)
// and number format. The formula is not checked.
#include "designer/model/TarnwickDoc.h"
#include "designer/shell/DialogChecks.h"
#include "designer/shell/DialogEdit.h"
#include "designer/shell/PopupMenuItem.h"
#include "platform/core/dialog_logic.h"

class CCalculatedMemberDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 253;
  static constexpr int IDC_NAME = 1149;
  static constexpr int IDC_FORMULA = 1170;
  static constexpr int IDC_ARROW = 1166;
  static constexpr int IDC_DIGITS = 1150;
  static constexpr int IDC_DIGITS_SPIN = 1271;
  static constexpr int IDC_THOUSANDS = 1272;
  static constexpr UINT kFirstOperator = 34000;
  static constexpr UINT kFirstMeasure = 34010;
  static constexpr UINT kLastCommand = 36000;

  // measure is null for a new calculated member.
  explicit CCalculatedMemberDlg(CMeasure* measure);

  // The caller's part for an existing member: fills the members, stores them back on OK.
  void LoadFromMeasure();
  void StoreToMeasure();

  bool OnOK() override;

  // The six operators, a separator and the stored measures by caption.
  CPopupMenu BuildArrowMenu() const;
  // Replaces the formula's selection with the command's text; false outside the range.
  bool OnCommand(UINT id);

  void SetEdit(CDialogEdit* edit) { m_pEdit = edit ? edit : &m_ownEdit; }
  CTextDialogEdit& GetOwnEdit() { return m_ownEdit; }

  CMeasure* m_pMeasure;
  CTarnwickDoc* m_pDoc = nullptr;
  CString m_name;
  CString m_formula;
  CString m_digits = kDefaultFormatDigits;
  int m_thousandsSeparator = kDefaultThousandsSeparator;

 private:
  CString CommandText(UINT id) const;

  CTextDialogEdit m_ownEdit{m_formula};
  CDialogEdit* m_pEdit = &m_ownEdit;
};

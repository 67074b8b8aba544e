#pragma once
// Edits one bound of a date filter: a fixed date ("yyyymmdd") or a moveable date (base,
// unit and signed offset, computed on the day of the build).
#include "platform/core/dialog_logic.h"
#include "platform/core/ole_date_time.h"

class CFixedMoveableDateDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 331;
  static constexpr int IDC_FIXED = 1033;
  static constexpr int IDC_DATE = 1304;
  static constexpr int IDC_MOVEABLE = 1305;
  static constexpr int IDC_BASE = 1075;
  static constexpr int IDC_SIGN = 1306;
  static constexpr int IDC_OFFSET = 1082;
  static constexpr int IDC_OFFSET_SPIN = 1081;
  static constexpr int IDC_UNIT = 1083;
  static constexpr int kBaseCount = 6;
  static constexpr int kUnitCount = 3;
  static constexpr int kSpinMin = -1000;
  static constexpr int kSpinMax = 1000;

  explicit CFixedMoveableDateDlg(const CString& code);

  bool OnInitDialog() override;
  // After a click on either radio button (m_mode read first).
  void UpdateEnabling();
  bool OnOK() override;

  CString m_code;
  int m_mode = 0;
  COleDateTime m_date;
  int m_base = 0;
  int m_unit = 0;
  int m_offset = 0;
  // The offset edit as typed; OnOK reads it into m_offset.
  CString m_offsetText = u"0";
};

#pragma once
// The format and month names of a convert-to-date step. The format edit takes tokens from a
// menu as undoable replacements of its selection.
#include <memory>

#include "designer/model/TransformationGroupConvertToDate.h"
#include "designer/shell/DialogEdit.h"
#include "designer/shell/PopupMenuItem.h"
#include "platform/core/dialog_logic.h"

class CConvertToDateDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 286;
  static constexpr int IDC_FORMAT = 1165;
  static constexpr int IDC_TOKENS = 1148;
  static constexpr int IDC_MONTH_NAMES = 1236;
  static constexpr int IDC_MODIFY_MONTHS = 1237;

  // The month names of the user's locale, joined with ";".
  CConvertToDateDlg();

  void LoadFromStep(const CTransformationGroupConvertToDate& step);
  void StoreToStep(CTransformationGroupConvertToDate& step) const;

  // The "ConvertToDate" popup.
  static CPopupMenu BuildTokenMenu();
  // A token command: replaces the format edit's selection; false for another id.
  bool OnCommand(UINT id);
  // "Modify": the month names one by one (read m_strMonthNames first).
  void OnModifyMonthNames();

  // The window's format edit; until it is set the logic edits m_strFormat itself.
  void SetFormatEdit(CDialogEdit* edit) { m_pFormatEdit = edit; }
  CDialogEdit& FormatEdit() { return m_pFormatEdit ? *m_pFormatEdit : m_ownEdit; }

  CString m_strFormat;
  CString m_strMonthNames;

 private:
  CTextDialogEdit m_ownEdit{m_strFormat};
  CDialogEdit* m_pFormatEdit = nullptr;
};

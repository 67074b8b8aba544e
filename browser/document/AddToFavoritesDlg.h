#pragma once
#include "platform/core/dialog_logic.h"

// Asks for a favorite's name ("Add to Favorites", also "Rename Favorite"). Callers that rename
// preset m_strName and read it after OK.
class CAddToFavoritesDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 159;
  static constexpr int IDC_NAME = 1007;

  explicit CAddToFavoritesDlg(CString title) : CDialogLogic(IDD), m_strTitle(std::move(title)) {}

  bool OnInitDialog() override;
  // Trims the name; an empty one is refused with a message.
  bool OnOK() override;

  CString m_strTitle;
  CString m_strName;
};

#pragma once
// The New Action wizard's last page.
#include "platform/core/cstring.h"

class CFinishPage {
 public:
  enum { IDD = 150, IDC_TEXT = 1115 };

  // finish_caption: the caption of the wizard's Finish button.
  void OnSetActive(const CString& finish_caption) {
    m_strText = u"Click \"" + finish_caption + u"\" to create the action.";
  }

  CString m_strText = u"Click Finish to create this action.";
};

/*
 * Composes the version line and the caption once, in the constructor.
 */
#include "designer/shell/AboutDlg.h"

#include "designer/model/AppServices.h"

CAboutDlg::CAboutDlg() : CDialogLogic(IDD), m_strVersion(CString(u"Product Version: ") + GetProductVersion()) {
  m_strCaption = u"About Pelmaris Writer";
}

/*
 * Sets the dialog id and caption; the version text starts out empty.
 */
#include "dashboard/shell/AboutDlg.h"

CAboutDlg::CAboutDlg() : CDialogLogic(IDD) { m_strCaption = u"About Pelmaris Dashboard"; }

#pragma once
// The About box's window: the program's icon, the product name in bold, the version line, one
// more line and OK.
#include <wx/bitmap.h>

#include "dashboard/shell/AboutDlg.h"
#include "platform/ui/dialog_window.h"

class CAboutDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CAboutDlgWindow(wxWindow* parent, CAboutDlg& logic);
};

// The dashboard program's own icon: a panel of bars, drawn in code.
wxBitmap ProgramIcon();

// Makes RunModal show the About box as a window.
void RegisterAboutWindow();

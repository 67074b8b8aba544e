#pragma once
// The About box's window: the program's icon, the title in bold, the version line and OK.
#include <wx/bitmap.h>

#include "designer/shell/AboutDlg.h"
#include "platform/ui/dialog_window.h"

class CAboutDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CAboutDlgWindow(wxWindow* parent, CAboutDlg& logic);
};

// The designer's own icon: a cube, drawn in code.
wxBitmap ProgramIcon();

// Makes RunModal show the About box as a window.
void RegisterAboutWindow();

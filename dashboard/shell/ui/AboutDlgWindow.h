#pragma once
// The About box's window: the product name in bold, the version line, one more line and OK.
#include "dashboard/shell/AboutDlg.h"
#include "platform/ui/dialog_window.h"

class CAboutDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CAboutDlgWindow(wxWindow* parent, CAboutDlg& logic);
};

// Makes RunModal show the About box as a window.
void RegisterAboutWindow();

#pragma once
// The window of the build progress dialog: a progress bar (1253), the script's last output
// line (1254) and Cancel. The close box acts as Cancel.
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "designer/cube_build/WaitBuildDlg.h"
#include "platform/ui/dialog_window.h"

class CWaitBuildDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CWaitBuildDlgWindow(wxWindow* parent, CWaitBuildDlg& logic);

 protected:
  void RefreshFromLogic() override;

 private:
  CWaitBuildDlg& m_logic;
  wxGauge* m_progress;
  wxStaticText* m_status;
};

#pragma once
// The window of the dashboard's wait dialog: a sweeping bar (1034) and Cancel, hidden when
// cancelling is not allowed; Enter ends a wait for a process.
#include <wx/gauge.h>

#include "dashboard/shell/WaitDlg.h"
#include "platform/ui/dialog_window.h"

class CWaitDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CWaitDlgWindow(wxWindow* parent, CWaitDlg& logic);

 protected:
  void RefreshFromLogic() override;

 private:
  CWaitDlg& m_logic;
  wxGauge* m_progress;
};

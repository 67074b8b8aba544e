#pragma once
// The window of the designer's wait dialog: the message (1259) and Cancel, hidden when
// cancelling is not allowed.
#include <wx/stattext.h>

#include "designer/cube_build/WaitDlg.h"
#include "platform/ui/dialog_window.h"

class CWaitDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CWaitDlgWindow(wxWindow* parent, CWaitDlg& logic);

 protected:
  void TransferIn() override;

 private:
  CWaitDlg& m_logic;
  wxStaticText* m_message;
};

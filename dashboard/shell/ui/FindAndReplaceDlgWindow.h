#pragma once
// The window of "Find And Replace": a checked row per reference with a folder part.
#include "dashboard/shell/FindAndReplaceDlg.h"
#include "platform/ui/dialog_window.h"

class wxListCtrl;

class CFindAndReplaceDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CFindAndReplaceDlgWindow(wxWindow* parent, CFindAndReplaceDlg& logic);

 protected:
  void TransferIn() override;
  void TransferOut() override;

 private:
  CFindAndReplaceDlg& m_logic;
  wxListCtrl* m_list;
};

#pragma once
// The window of the colour palette dialog: the colour list beside its buttons.
#include "dashboard/shell/ColorPaletteDlg.h"
#include "dashboard/shell/ui/ListBoxEBX.h"
#include "platform/ui/dialog_window.h"

class CColorPaletteDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CColorPaletteDlgWindow(wxWindow* parent, CColorPaletteDlg& logic);

  CListBoxEBX& GetColorList() const { return *m_wndColorList; }

 protected:
  void TransferIn() override;
  void RefreshFromLogic() override;

 private:
  void Run(void (CColorPaletteDlg::*command)());

  CColorPaletteDlg& m_logic;
  CListBoxEBX* m_wndColorList = nullptr;
};

// Shows the palette dialog as this window.
void RegisterColorPaletteWindow();

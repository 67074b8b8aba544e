#pragma once
// The window of "Dependencies": the list of embedded files, a preview, Add and Remove.
#include "dashboard/shell/DependsDlg.h"
#include "platform/ui/dialog_window.h"

namespace pelmaris::ui {
class CExplorer1;
}
class wxListBox;

class CDependsDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  CDependsDlgWindow(wxWindow* parent, CDependsDlg& logic);
  ~CDependsDlgWindow() override;

 protected:
  void RefreshFromLogic() override;

 private:
  void OnAdd();

  CDependsDlg& m_logic;
  wxListBox* m_list;
  pelmaris::ui::CExplorer1* m_preview;
};

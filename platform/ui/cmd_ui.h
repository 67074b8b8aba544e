#pragma once
// CCmdUI over wx's update-UI event: menu items, ribbon buttons and dialog controls.
#include <wx/event.h>

#include "platform/core/cmd_target.h"
#include "platform/ui/wx_text.h"

namespace pelmaris::ui {

class UpdateEventCmdUI final : public CCmdUI {
 public:
  UpdateEventCmdUI(wxUpdateUIEvent& event, UINT command) : CCmdUI(command), event_(event) {}

  void Enable(bool on = true) override { event_.Enable(on); }
  void SetCheck(int check = 1) override { event_.Check(check != 0); }
  void SetText(const CString& text) override { event_.SetText(ToWx(text)); }

 private:
  wxUpdateUIEvent& event_;
};

}  // namespace pelmaris::ui

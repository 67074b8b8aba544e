#pragma once
// The design's window messages (WM_USER + n) as one wx event carrying the number, wParam and
// lParam. Views receive them through their message map.
#include <wx/event.h>

#include "platform/core/window_types.h"

namespace pelmaris::ui {

class DesignMessageEvent : public wxEvent {
 public:
  DesignMessageEvent(UINT message = 0, WPARAM w_param = 0, LPARAM l_param = 0);
  wxEvent* Clone() const override { return new DesignMessageEvent(*this); }

  UINT GetMessage() const { return message_; }
  WPARAM GetWParam() const { return w_param_; }
  LPARAM GetLParam() const { return l_param_; }

 private:
  UINT message_;
  WPARAM w_param_;
  LPARAM l_param_;
};

wxDECLARE_EVENT(EVT_DESIGN_MESSAGE, DesignMessageEvent);

// Queues the message for the window (any thread); it arrives after every earlier one.
void PostDesignMessage(wxEvtHandler& window, UINT message, WPARAM w_param = 0, LPARAM l_param = 0);

}  // namespace pelmaris::ui

#include "platform/ui/design_message.h"

namespace pelmaris::ui {

wxDEFINE_EVENT(EVT_DESIGN_MESSAGE, DesignMessageEvent);

DesignMessageEvent::DesignMessageEvent(UINT message, WPARAM w_param, LPARAM l_param)
    : wxEvent(0, EVT_DESIGN_MESSAGE), message_(message), w_param_(w_param), l_param_(l_param) {}

void PostDesignMessage(wxEvtHandler& window, UINT message, WPARAM w_param, LPARAM l_param) {
  window.QueueEvent(new DesignMessageEvent(message, w_param, l_param));
}

}  // namespace pelmaris::ui

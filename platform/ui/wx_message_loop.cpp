#include "platform/ui/wx_message_loop.h"

#include <wx/app.h>

#include "platform/ui/guarded_call.h"

namespace pelmaris::ui {

void WxMessageLoop::Post(std::function<void()> call) {
  if (!wxTheApp) return;  // the program is ending: nobody is left to receive it
  wxTheApp->CallAfter([call = std::move(call)] { RunGuarded(call); });
}

}  // namespace pelmaris::ui

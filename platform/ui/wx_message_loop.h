#pragma once
// The windowed message loop: calls posted from any thread run on the UI thread from wx's
// event queue, in posting order, each inside the handler wrapper.
#include "platform/core/wnd_ref.h"

namespace pelmaris::ui {

class WxMessageLoop final : public core::MessageLoop {
 public:
  void Post(std::function<void()> call) override;
};

}  // namespace pelmaris::ui

#pragma once
// The watch over a windowed test that waits in a modal loop for input that will never come: a
// dialog the test waits for in vain, a popup menu nothing walks. At its limit the test fails
// with a screenshot and the display's windows, and the window is closed so the test goes on.
// A test that still runs long after (its main loop stuck outside the toolkit) ends with the
// same report before the test runner's own timeout would end it without one.
#include <string>

class wxDialog;
class wxWindow;

namespace pelmaris::ui::testing {

class StuckWatch {
 public:
  // Starts the watch once per test binary, after the toolkit.
  static void Start();

  // Fails the running test: what happened, a screenshot and the display's windows.
  static void Fail(const std::string& what);

  // While one lives, a test's action is at work on the dialog.
  class Acting {
   public:
    explicit Acting(wxWindow* dialog);
    ~Acting();
    Acting(const Acting&) = delete;
    Acting& operator=(const Acting&) = delete;

   private:
    wxWindow* dialog_;
  };
  // While one lives, the support walks the open popup menu (and keeps its own deadlines).
  class Walking {
   public:
    Walking();
    ~Walking();
    Walking(const Walking&) = delete;
    Walking& operator=(const Walking&) = delete;
  };
  // A waiter for a dialog is armed, until it finds its dialog.
  static void WaiterArmed();
  static void WaiterMatched();
};

// True when no modal dialog opened from this one is shown.
bool IsTopmostModal(wxDialog* dialog);

}  // namespace pelmaris::ui::testing

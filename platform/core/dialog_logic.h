#pragma once
// Modal dialogs without a window. A dialog is a logic class (its members, checks and
// messages) derived from CDialogLogic; RunModal shows it through the runner registered for
// its class: a window in the windowed programs, the headless runner in tests and unattended
// runs. Every dialog the logic opens, nested ones included, goes through RunModal.
//
// A runner's contract, windowed or not:
//   - moves the logic's values into the controls, calls OnInitDialog, arms the logic's timers;
//   - OK calls OnOK and closes with IDOK when it answers true; Cancel, Escape and the close
//     box call OnCancel and close with IDCANCEL when it answers true;
//   - a timer is one-shot: after OnTimer returns it is armed again only while the logic
//     still has it set (SetTimer/KillTimer), so a message box shown in a tick cannot run the
//     tick again;
//   - after every call into the logic, EndDialog from the logic closes with its result;
//   - enable and visible state per control id follow IsControlEnabled/IsControlVisible
//     (refreshed at idle).
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <typeindex>

#include "platform/core/cstring.h"
#include "platform/core/ui_services.h"
#include "platform/core/window_types.h"

class CDialogLogic {
 public:
  // dialog_id is the design's dialog resource number; the window layer builds its controls.
  explicit CDialogLogic(UINT dialog_id) : dialog_id_(dialog_id) {}
  virtual ~CDialogLogic() = default;
  CDialogLogic(const CDialogLogic&) = delete;
  CDialogLogic& operator=(const CDialogLogic&) = delete;

  UINT GetDialogId() const { return dialog_id_; }

  // Called once before the dialog shows; true lets the window choose the focus.
  virtual bool OnInitDialog() { return true; }
  // Validates; true closes the dialog with IDOK. A failed check tells the user and answers
  // false (the dialog stays open).
  virtual bool OnOK() { return true; }
  // True closes the dialog with IDCANCEL.
  virtual bool OnCancel() { return true; }
  virtual void OnTimer(UINT_PTR timer_id) { (void)timer_id; }

  // Ends the dialog with this result at the end of the current call (from a timer, say).
  void EndDialog(int result) { result_ = result; }
  bool HasEnded() const { return result_.has_value(); }
  int GetResult() const { return result_.value_or(0); }
  // Forgets an earlier end (a runner starting the dialog again).
  void ResetResult() { result_.reset(); }

  // Timers as MFC sets them; the runner arms and re-arms them.
  void SetTimer(UINT_PTR timer_id, unsigned milliseconds) { timers_[timer_id] = milliseconds; }
  void KillTimer(UINT_PTR timer_id) { timers_.erase(timer_id); }
  const std::map<UINT_PTR, unsigned>& GetTimers() const { return timers_; }

  // Control state by control id; a control nobody set is enabled and visible.
  void EnableControl(int control_id, bool enable) { enabled_[control_id] = enable; }
  bool IsControlEnabled(int control_id) const;
  void ShowControl(int control_id, bool show) { visible_[control_id] = show; }
  bool IsControlVisible(int control_id) const;

  CString m_strCaption;  // empty: the window's own caption

 private:
  UINT dialog_id_;
  std::optional<int> result_;
  std::map<UINT_PTR, unsigned> timers_;
  std::map<int, bool> enabled_;
  std::map<int, bool> visible_;
};

namespace pelmaris::core {

using ModalRunner = std::function<int(CDialogLogic& logic)>;

// Registers the runner for one logic class (exact dynamic type); an empty runner removes it.
void SetModalRunner(std::type_index logic_type, ModalRunner runner);
template <class Logic>
void RegisterModalRunner(std::function<int(Logic&)> runner) {
  if (!runner) {
    SetModalRunner(typeid(Logic), nullptr);
    return;
  }
  SetModalRunner(typeid(Logic), [runner = std::move(runner)](CDialogLogic& logic) {
    return runner(static_cast<Logic&>(logic));
  });
}
// The runner for classes without one of their own; empty goes back to the headless runner.
void SetDefaultModalRunner(ModalRunner runner);

// Answers dialogs from a queue, calling the logic as a window would. Each answer may first
// change the logic's members (what a user would type), then presses OK or Cancel; a press the
// logic refuses takes the next answer. With no answer left, a dialog that has timers runs
// them (sleeping their periods) until it ends; one without timers is cancelled, and ends
// with IDCANCEL even when its OnCancel refuses, since nobody is there to do anything else.
class HeadlessModalRunner {
 public:
  struct Answer {
    int button = IDOK;  // IDOK or IDCANCEL
    std::function<void(CDialogLogic&)> fill;
  };

  int Run(CDialogLogic& logic);

  void QueueAnswer(int button, std::function<void(CDialogLogic&)> fill = nullptr);
  std::size_t GetPendingCount() const;
  void Clear();
  // Dialog ids in the order they were run (tests check which dialogs opened).
  std::vector<UINT> GetShownDialogs() const;

 private:
  std::optional<Answer> NextAnswer();
  bool Press(CDialogLogic& logic, int button);
  static void RunTimers(CDialogLogic& logic);

  mutable std::mutex mutex_;
  std::deque<Answer> answers_;
  std::vector<UINT> shown_;
};

HeadlessModalRunner& GetHeadlessModalRunner();

}  // namespace pelmaris::core

// MFC's DoModal: runs the logic through its runner and answers IDOK or IDCANCEL (or what the
// logic passed to EndDialog).
int RunModal(CDialogLogic& logic);

#pragma once
// Walks the popup menu that opens next with keys, as a user does: each key goes out once the
// menu is on screen and holds the keyboard, the next once the menu has taken it; a key the
// menu did not take is sent once more. A menu that never takes input, or keys it keeps
// ignoring, fail the test with a screenshot and the display's windows, and the menu is closed.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "platform/ui/testing/stuck_watch.h"

namespace pelmaris::ui::testing {

class PopupWalk {
 public:
  // Sends the keys in turn.
  explicit PopupWalk(std::vector<int> keys);
  // Once the menu takes input, pick() names the item to choose in the outermost menu (null:
  // none, the menu is closed with Escape); the walk moves down to it and presses Return.
  explicit PopupWalk(std::function<GtkWidget*()> pick);
  ~PopupWalk();
  PopupWalk(const PopupWalk&) = delete;
  PopupWalk& operator=(const PopupWalk&) = delete;

  // Starts watching for the menu; with menu_expected, no menu within the limit fails the test.
  void Start(bool menu_expected);
  void Stop();
  bool Done() const { return done_; }
  // The walk failed the test (and closed the menu).
  bool Failed() const { return failed_; }
  // A menu opened; pick() was asked (the menu took input).
  bool SawMenu() const { return saw_menu_; }
  bool Picked() const { return target_.has_value(); }

 private:
  enum class Phase { kMenu, kInput, kReaction };

  void Enter(Phase phase);
  void Tick();
  void WaitForMenu();
  void WaitForInput();
  void WaitForReaction();
  void SendNext();
  // The key to send now; nullopt when the walk has nothing more to send.
  std::optional<int> NextKey();
  void Fail(const std::string& what);

  std::vector<int> keys_;
  std::size_t next_key_ = 0;
  std::function<GtkWidget*()> pick_;
  std::optional<GtkWidget*> target_;
  int picks_left_ = 0;

  Phase phase_ = Phase::kMenu;
  bool menu_expected_ = false;
  bool done_ = false;
  bool failed_ = false;
  bool saw_menu_ = false;
  std::optional<StuckWatch::Walking> walking_;
  wxTimer timer_;
  wxUIActionSimulator keyboard_;
  std::chrono::steady_clock::time_point phase_since_;
  int ticks_ = 0;  // in this phase: a starved program ticks slowly, and so does its menu
  int input_ticks_ = 0;
  int key_ = 0;
  bool resent_ = false;
  bool synced_ = false;
  std::vector<const void*> before_;
};

}  // namespace pelmaris::ui::testing

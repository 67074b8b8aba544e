#include "platform/ui/testing/popup_walk.h"

#include <cstdio>

#include <wx/clipbrd.h>

#include "platform/ui/testing/open_menus.h"

namespace pelmaris::ui::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

constexpr int kTickMs = 30;
constexpr auto kMenuWait = seconds(20);
constexpr auto kInputWait = seconds(15);
// A key the menu has not taken after this long, and after this many ticks of a program that
// may be starved, is taken for lost.
constexpr auto kReactionWait = seconds(2);
constexpr int kReactionTicks = 20;
// The menu holds the input this many ticks in a row before the first key.
constexpr int kSettledTicks = 3;

int CountItems(GtkMenuShell* menu) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  const int count = static_cast<int>(g_list_length(children));
  g_list_free(children);
  return count;
}

}  // namespace

PopupWalk::PopupWalk(std::vector<int> keys) : keys_(std::move(keys)) {
  timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
}

PopupWalk::PopupWalk(std::function<GtkWidget*()> pick) : pick_(std::move(pick)) {
  timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
}

PopupWalk::~PopupWalk() { timer_.Stop(); }

void PopupWalk::Start(bool menu_expected) {
  menu_expected_ = menu_expected;
  Enter(Phase::kMenu);
  timer_.Start(kTickMs);
}

void PopupWalk::Stop() {
  timer_.Stop();
  walking_.reset();
  done_ = true;
}

void PopupWalk::Enter(Phase phase) {
  phase_ = phase;
  phase_since_ = Clock::now();
  ticks_ = 0;
}

void PopupWalk::Tick() {
  // Under GTK a clipboard query waits in a loop that runs timers; keys then go nowhere.
  if (wxTheClipboard->IsOpened()) return;
  ++ticks_;
  switch (phase_) {
    case Phase::kMenu:
      WaitForMenu();
      break;
    case Phase::kInput:
      WaitForInput();
      break;
    case Phase::kReaction:
      WaitForReaction();
      break;
  }
}

void PopupWalk::WaitForMenu() {
  if (!OpenMenus().empty()) {
    saw_menu_ = true;
    walking_.emplace();
    input_ticks_ = 0;
    Enter(Phase::kInput);
    return;
  }
  if (menu_expected_ && Clock::now() - phase_since_ > kMenuWait) Fail("no popup menu opened within 20 s");
}

// A key sent before the menu is mapped and holds the keyboard goes to the window below it, and
// the menu then waits for a key that never comes.
void PopupWalk::WaitForInput() {
  if (OpenMenus().empty()) {
    Stop();
    return;
  }
  input_ticks_ = MenuTakesInput() ? input_ticks_ + 1 : 0;
  if (input_ticks_ >= kSettledTicks) {
    if (pick_ && !target_) {
      target_ = pick_();
      picks_left_ = 2 * CountItems(OpenMenus().front()) + 2;
    }
    SendNext();
    return;
  }
  if (Clock::now() - phase_since_ > kInputWait) {
    Fail("the popup menu did not take the pointer and the keyboard within 15 s");
  }
}

std::optional<int> PopupWalk::NextKey() {
  if (!pick_) return next_key_ < keys_.size() ? std::optional<int>(keys_[next_key_]) : std::nullopt;
  if (--picks_left_ < 0) {
    Fail("the popup menu's selection never reached the item to pick");
    return std::nullopt;
  }
  if (!*target_) return WXK_ESCAPE;
  return gtk_menu_shell_get_selected_item(OpenMenus().front()) == *target_ ? WXK_RETURN : WXK_DOWN;
}

void PopupWalk::SendNext() {
  const std::optional<int> key = NextKey();
  if (!key) {
    Stop();
    return;
  }
  before_ = MenuState();
  key_ = *key;
  resent_ = false;
  synced_ = false;
  keyboard_.Char(key_);
  Enter(Phase::kReaction);
}

void PopupWalk::WaitForReaction() {
  if (OpenMenus().empty()) {
    Stop();
    return;
  }
  if (MenuState() != before_) {
    ++next_key_;
    SendNext();
    return;
  }
  if (Clock::now() - phase_since_ < kReactionWait || ticks_ < kReactionTicks) return;
  // Events the server has sent are read and handled before the key counts as lost.
  if (!synced_) {
    gdk_display_sync(gdk_display_get_default());
    synced_ = true;
    return;
  }
  if (!resent_) {
    std::fprintf(stderr, "the popup menu did not take key %d; it is sent again\n", key_);
    resent_ = true;
    synced_ = false;
    keyboard_.Char(key_);
    Enter(Phase::kReaction);
    return;
  }
  if (pick_) {
    Fail("the popup menu took no key, sent twice");
    return;
  }
  // A key that changes nothing in the menu: the next one may.
  std::fprintf(stderr, "the popup menu did not take key %d, sent twice; going on\n", key_);
  ++next_key_;
  SendNext();
}

void PopupWalk::Fail(const std::string& what) {
  failed_ = true;
  StuckWatch::Fail(what + (OpenMenus().empty() ? "" : "; the menu is closed"));
  CloseMenus();
  Stop();
}

}  // namespace pelmaris::ui::testing

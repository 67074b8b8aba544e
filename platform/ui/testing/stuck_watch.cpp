#include "platform/ui/testing/stuck_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "platform/ui/kind_of.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/testing/open_menus.h"

namespace pelmaris::ui::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMenuLimitMs = 30000;
// Long enough for a dialog that shows progress while the test waits for the next one.
constexpr int kDialogLimitMs = 180000;
// Well before the test runner's timeout (15 minutes), which ends a test without a word.
constexpr auto kTestLimit = std::chrono::minutes(12);
// The limit in force, read by the watch's own thread.
std::atomic<long long> test_limit_seconds{std::chrono::seconds(kTestLimit).count()};

struct Watched {
  int menu_limit_ms = kMenuLimitMs;
  int dialog_limit_ms = kDialogLimitMs;
  std::vector<wxWindow*> acting;
  // Dialogs a test's action has worked on and left: one still up after the action ended waits
  // for a click or key of the test that was lost.
  std::vector<wxWindow*> acted;
  int walking = 0;
  int waiters = 0;
  bool menu_open = false;
  Clock::time_point menu_since;
  wxWindow* dialog = nullptr;
  Clock::time_point dialog_since;
  int failures = 0;
};

Watched& State() {
  static Watched state;
  return state;
}

// The running test, for the watch thread.
struct RunningTest {
  std::mutex mutex;
  std::string name;
  Clock::time_point started;
  bool running = false;
};

RunningTest& Running() {
  static RunningTest running;
  return running;
}

std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "(could not run " + command + ")\n";
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  pclose(pipe);
  return output;
}

std::string XWindowTree() {
  return "the display's windows (xwininfo -root -tree, named ones):\n" +
         RunCommand("xwininfo -root -tree 2>&1 | grep -v 'has no name' | head -n 80");
}

std::string MenuItems(GtkMenuShell* menu) {
  std::string text;
  GtkWidget* selected = gtk_menu_shell_get_selected_item(menu);
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  int shown = 0;
  for (GList* item = children; item && shown < 30; item = item->next, ++shown) {
    if (!GTK_IS_MENU_ITEM(item->data)) continue;
    const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item->data));
    text += std::string(item->data == selected ? "    > " : "      ") + (label ? label : "-") + "\n";
  }
  g_list_free(children);
  return text;
}

void ResetBlocked() {
  State().menu_open = false;
  State().dialog = nullptr;
}

// A popup menu that stays open with nothing walking it.
void WatchMenus() {
  Watched& state = State();
  if (state.walking > 0 || OpenMenus().empty()) {
    state.menu_open = false;
    return;
  }
  if (!state.menu_open) {
    state.menu_open = true;
    state.menu_since = Clock::now();
    return;
  }
  if (Clock::now() - state.menu_since < std::chrono::milliseconds(state.menu_limit_ms)) return;
  StuckWatch::Fail("a popup menu stayed open " + std::to_string(state.menu_limit_ms / 1000) +
                   " s with no key or click of the test reaching it; it is closed");
  CloseMenus();
  state.menu_open = false;
}

wxDialog* TopmostModal() {
  for (wxWindow* top : wxTopLevelWindows) {
    auto* dialog = pelmaris::ui::KindOf<wxDialog>(top);
    if (dialog && dialog->IsModal() && dialog->IsShownOnScreen() && IsTopmostModal(dialog)) return dialog;
  }
  return nullptr;
}

// A modal dialog that no action works on while the test waits for another, or that stays up
// after its action ended.
void WatchDialogs() {
  Watched& state = State();
  wxDialog* dialog = TopmostModal();
  const bool left = dialog && std::count(state.acted.begin(), state.acted.end(), dialog) > 0;
  if (!dialog || (state.waiters == 0 && !left) || std::count(state.acting.begin(), state.acting.end(), dialog) > 0) {
    state.dialog = nullptr;
    return;
  }
  if (state.dialog != dialog) {
    state.dialog = dialog;
    state.dialog_since = Clock::now();
    return;
  }
  if (Clock::now() - state.dialog_since < std::chrono::milliseconds(state.dialog_limit_ms)) return;
  StuckWatch::Fail("the dialog \"" + std::string(dialog->GetTitle().utf8_str()) + "\" stayed on screen " +
                   std::to_string(state.dialog_limit_ms / 1000) + " s " +
                   (state.waiters > 0 ? "while the test waited for another dialog" : "after the test's action on it ended") +
                   "; it is closed");
  state.dialog = nullptr;
  dialog->EndModal(wxID_CANCEL);
}

void Tick() {
  // Under GTK a clipboard query waits in a loop that runs timers: nothing is stuck there.
  if (wxTheClipboard->IsOpened()) return;
  WatchMenus();
  WatchDialogs();
}

// Every thread's stack of this process and of the programs it started, so that a hang names
// its cause: a wait on the window's thread, a lock, a child that never ends.
std::string ThreadStacks() {
  const std::string pid = std::to_string(getpid());
  std::string stacks;
  for (const std::string& each : {pid, std::string("$(pgrep -P " + pid + ")")}) {
    stacks += RunCommand("for p in " + each + "; do echo \"stacks of process $p ($(cat /proc/$p/comm 2>/dev/null)):\"; "
                         "timeout 120 gdb -batch -nx -p $p -ex 'thread apply all bt' 2>&1 | "
                         "grep -E '^(Thread|#)' | head -n 400; done");
  }
  return stacks;
}

// The last resort, from its own thread: the main loop no longer runs the watch's timer.
[[noreturn]] void EndStuckTest(const std::string& name) {
  const std::string report = "\n" + name + " has run for " + std::to_string(test_limit_seconds.load()) +
                             " s and is ended: its main loop is stuck.\n" + XWindowTree() + ThreadStacks();
  std::fputs(report.c_str(), stderr);
  std::fflush(stderr);
  _exit(1);
}

void WatchTestTime() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::string name;
    {
      std::lock_guard lock(Running().mutex);
      if (!Running().running || Clock::now() - Running().started < std::chrono::seconds(test_limit_seconds.load())) {
        continue;
      }
      name = Running().name;
    }
    EndStuckTest(name);
  }
}

class TestClock : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo& test) override {
    State().waiters = 0;
    State().acted.clear();
    ResetBlocked();
    std::lock_guard lock(Running().mutex);
    Running().name = std::string(test.test_suite_name()) + "." + test.name();
    Running().started = Clock::now();
    Running().running = true;
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::lock_guard lock(Running().mutex);
    Running().running = false;
  }
};

}  // namespace

bool IsTopmostModal(wxDialog* dialog) {
  for (wxWindow* top : wxTopLevelWindows) {
    auto* other = pelmaris::ui::KindOf<wxDialog>(top);
    if (!other || other == dialog || !other->IsModal() || !other->IsShown()) continue;
    for (wxWindow* parent = other->GetParent(); parent; parent = parent->GetParent()) {
      if (parent == dialog) return false;
    }
  }
  return true;
}

void StuckWatch::Start() {
  static std::once_flag once;
  std::call_once(once, [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestClock);
    static wxTimer timer;
    timer.Bind(wxEVT_TIMER, [](wxTimerEvent&) { Tick(); });
    timer.Start(250);
    std::thread(WatchTestTime).detach();
  });
}

void StuckWatch::Fail(const std::string& what) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string("stuck_") + (test ? test->name() : "test") + "_" + std::to_string(++State().failures);
  const std::string windows = DisplayWindows();  // before the screenshot pumps events
  const std::string screenshot = Screenshot(name);
  ADD_FAILURE() << what << "\nscreenshot: " << screenshot << "\n" << windows;
}

StuckWatch::Acting::Acting(wxWindow* dialog) : dialog_(dialog) { State().acting.push_back(dialog); }

StuckWatch::Acting::~Acting() {
  auto& acting = State().acting;
  const auto found = std::find(acting.begin(), acting.end(), dialog_);
  if (found != acting.end()) acting.erase(found);
  State().acted.push_back(dialog_);
}

StuckWatch::Walking::Walking() { ++State().walking; }

StuckWatch::Walking::~Walking() { --State().walking; }

void StuckWatch::WaiterArmed() { ++State().waiters; }

void StuckWatch::WaiterMatched() { State().waiters = std::max(0, State().waiters - 1); }

void SetStuckLimit(int ms) {
  State().menu_limit_ms = ms > 0 ? ms : kMenuLimitMs;
  State().dialog_limit_ms = ms > 0 ? ms : kDialogLimitMs;
  ResetBlocked();
}

void SetStuckTestLimit(int seconds) {
  test_limit_seconds = seconds > 0 ? seconds : std::chrono::seconds(kTestLimit).count();
  // Counted from now, also where the test's start was not reported (a death test's child).
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::lock_guard lock(Running().mutex);
  if (test) Running().name = std::string(test->test_suite_name()) + "." + test->name();
  Running().started = Clock::now();
  Running().running = true;
}

std::string DisplayWindows() {
  std::string text = "this program's windows:\n";
  for (wxWindow* top : wxTopLevelWindows) {
    auto* dialog = pelmaris::ui::KindOf<wxDialog>(top);
    text += "  " + std::string(wxString(top->GetClassInfo()->GetClassName()).utf8_str()) + " \"" + std::string(top->GetLabel().utf8_str()) +
            "\"" + (top->IsShownOnScreen() ? " shown" : " hidden") + (dialog && dialog->IsModal() ? " modal" : "") + "\n";
  }
  for (GtkMenuShell* menu : OpenMenus()) text += "  a popup menu:\n" + MenuItems(menu);
  return text + XWindowTree();
}

}  // namespace pelmaris::ui::testing

/*
 * Works the program's windows in tests as a user does, with simulated pointer and key input, and
 * pumps the event loop between steps so that the toolkit handles one before the next. Code that
 * opens a modal dialog or a popup menu may not return until it closes, so the reaction is armed
 * first, on a timer that also ticks inside that inner loop. Dialog waiters report to StuckWatch
 * when they are armed and when they match. Other functions read back what is shown: page text,
 * screenshots, pixels and tooltips.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/ctrlsub.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/odcombo.h>
#include <wx/textentry.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include "platform/ui/html_pane.h"
#include "platform/ui/kind_of.h"
#include "platform/ui/menu_ids.h"
#include "platform/ui/message_box_dialog.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/testing/popup_walk.h"
#include "platform/ui/testing/stuck_watch.h"

namespace pelmaris::ui::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Handles what is waiting without blocking for more. The limit of 1000 rounds returns control to
// the caller, and so to its deadline, even when handlers keep queuing new events.
void PumpOnce() {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  for (int round = 0; loop && round < 1000 && loop->Pending(); ++round) loop->Dispatch();
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

// Remembers the last menu that opened, for InPopup.
class MenuOpenFilter : public wxEventFilter {
 public:
  // The filter sees the events of the whole program while it lives, so it has to be in place
  // before the menu opens.
  MenuOpenFilter() { wxEvtHandler::AddFilter(this); }
  ~MenuOpenFilter() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    // A popup's items are updated just before it opens; the update names the menu.
    if (event.GetEventType() == wxEVT_UPDATE_UI && !menu_) menu_ = pelmaris::ui::KindOf<wxMenu>(event.GetEventObject());
    if (event.GetEventType() == wxEVT_MENU_OPEN && !menu_) menu_ = static_cast<wxMenuEvent&>(event).GetMenu();
    if (event.GetEventType() == wxEVT_MENU) commands_.push_back(event.GetId());
    return Event_Skip;
  }
  // Takes the toolkit's own id as wxMenuItem::GetId() returns it, not the converted one in
  // PopupItem::id.
  bool Ran(int id) const { return std::find(commands_.begin(), commands_.end(), id) != commands_.end(); }
  wxMenu* menu_ = nullptr;
  std::vector<int> commands_;
};

// Copies the menu into plain values, submenus included, so the result can be used after the menu
// is gone. Separators are kept as entries: an index into the result is also the item's position in
// the menu, which InPopup relies on.
std::vector<PopupItem> ReadItems(wxMenu& menu) {
  std::vector<PopupItem> items;
  for (wxMenuItem* item : menu.GetMenuItems()) {
    PopupItem seen;
    seen.id = static_cast<int>(FromMenuId(item->GetId()));
    seen.separator = item->IsSeparator();
    seen.label = item->GetItemLabelText();
    // The text after the tab: "Open\tCtrl+O" gives "Ctrl+O", and a label without a tab gives an
    // empty string.
    seen.accelerator = item->GetItemLabel().AfterFirst('\t');
    seen.enabled = item->IsEnabled();
    seen.checkable = item->IsCheckable();
    seen.checked = seen.checkable && item->IsChecked();
    if (item->GetSubMenu()) seen.submenu = ReadItems(*item->GetSubMenu());
    items.push_back(seen);
  }
  return items;
}

// Under GTK a clipboard query waits in a loop that still runs timers. A test's action started
// there would run inside the query (and its pumping would reach the clipboard again): it waits
// for a tick outside.
bool InsideClipboardQuery() { return wxTheClipboard->IsOpened(); }

// Watch timers live until the binary ends: an action may pump events (and so would run a
// deletion queued from inside its own timer handler).
wxTimer* NewWatchTimer() {
  static std::vector<std::unique_ptr<wxTimer>> timers;
  // Held by pointer, so an address handed out earlier stays valid when the vector grows.
  timers.push_back(std::make_unique<wxTimer>());
  return timers.back().get();
}

}  // namespace

// Pumps at least once, even for 0 ms. A handler that takes long can carry it past the given time,
// since the clock is read only between rounds.
void Pump(int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  do {
    PumpOnce();
    if (Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (Clock::now() < end);
}

// The condition is asked before the clock, so one that already holds succeeds at once without
// pumping, and one that comes true in the last round still counts.
bool PumpUntil(const std::function<bool()>& done, int max_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(max_ms);
  while (!done()) {
    if (Clock::now() > end) return false;
    PumpOnce();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

namespace {

// Waits until the window manager has activated the top-level window and its size holds, as a
// user waits for a new window to settle before using it.
void WaitManaged(wxWindow* top) {
  // Without a window manager nothing activates the window: the wait ends by its limit.
  if (auto* window = pelmaris::ui::KindOf<wxTopLevelWindow>(top)) {
    PumpUntil([window] { return window->IsActive(); }, 5000);
  }
  // The toolkit sizes the window again once the manager has told it the frame's extents.
  constexpr auto kSteady = std::chrono::milliseconds(200);
  wxSize size = top->GetSize();
  wxSize client = top->GetClientSize();
  auto steady_since = Clock::now();
  // Each change restarts the count: if the size last changes 150 ms in, the wait ends after about
  // 350 ms. A window that never settles is let through after 5 s, without a failure.
  PumpUntil(
      [&] {
        if (top->GetSize() != size || top->GetClientSize() != client) {
          size = top->GetSize();
          client = top->GetClientSize();
          steady_since = Clock::now();
        }
        return Clock::now() - steady_since >= kSteady;
      },
      5000);
}

}  // namespace

void ShowAndWait(wxWindow* top) {
  top->Show();
  top->Raise();
  PumpUntil([top] { return top->IsShownOnScreen(); });
  WaitManaged(top);
}

// The point is in client coordinates, the middle by default. The pumps let the window see the
// pointer arrive before it gets the focus, and the focus settle before a click or key follows.
void MoveInto(wxWindow* window, std::optional<wxPoint> at) {
  const wxSize size = window->GetClientSize();
  const wxPoint point = at.value_or(wxPoint(size.x / 2, size.y / 2));
  wxUIActionSimulator simulator;
  simulator.MouseMove(window->ClientToScreen(point));
  Pump(30);
  window->SetFocus();
  Pump(30);
}

void Click(wxWindow* window, std::optional<wxPoint> at, int button) {
  MoveInto(window, at);
  wxUIActionSimulator simulator;
  // Press and release apart: some controls act on the press (a ribbon drop-down opens its
  // menu there), and the release must then reach the menu.
  simulator.MouseDown(button);
  Pump(30);
  simulator.MouseUp(button);
  Pump(50);
}

// Each of the two attempts waits the full max_ms, so a false result takes about twice that. The
// second click goes to the same place, so the control must bear being clicked again when the first
// click worked but its effect came late.
bool ClickUntil(wxWindow* window, const std::function<bool()>& done, int max_ms) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    Click(window);
    if (PumpUntil(done, max_ms)) return true;
  }
  return false;
}

void Drag(wxWindow* window, wxPoint from, wxPoint to) {
  MoveInto(window, from);
  wxUIActionSimulator simulator;
  simulator.MouseDown();
  Pump(30);
  constexpr int kSteps = 8;
  for (int step = 1; step <= kSteps; ++step) {
    // Multiplying before dividing makes the last step land exactly on the target: from x 10 to 30,
    // step 3 gives 10 + 20 * 3 / 8 = 17 and step 8 gives 30.
    const wxPoint point = from + wxPoint((to.x - from.x) * step / kSteps, (to.y - from.y) * step / kSteps);
    simulator.MouseMove(window->ClientToScreen(point));
    Pump(15);
  }
  simulator.MouseUp();
  Pump(50);
}

void DragBetween(wxWindow* from_window, wxPoint from, wxWindow* to_window, wxPoint to, int hold_ms) {
  constexpr int kDoubleClickMs = 450;
  // A press soon after an earlier click would count as a double click and not begin a drag.
  Pump(kDoubleClickMs);
  MoveInto(from_window, from);
  wxUIActionSimulator mouse;
  mouse.MouseDown();
  Pump(30);
  // The two windows have different origins, so both ends are turned into screen coordinates and
  // the path is divided there.
  const wxPoint start = from_window->ClientToScreen(from);
  const wxPoint end = to_window->ClientToScreen(to);
  constexpr int kSteps = 10;
  for (int step = 1; step <= kSteps; ++step) {
    mouse.MouseMove(start + wxPoint((end.x - start.x) * step / kSteps, (end.y - start.y) * step / kSteps));
    Pump(20);
  }
  // The pointer rests on the target with the button still down, so the target can react to the
  // hovering drag before the drop.
  Pump(hold_ms);
  mouse.MouseUp();
  Pump(150);
}

// With a window, the pointer and the focus go there first; with null, the key goes to whatever
// holds the focus now.
void PressKey(wxWindow* window, int key, int modifiers) {
  if (window) MoveInto(window);
  wxUIActionSimulator simulator;
  simulator.Char(key, modifiers);
  Pump(50);
}

void TypeText(wxWindow* window, const wxString& text) {
  if (window) MoveInto(window);
  wxUIActionSimulator simulator;
  simulator.Text(text.utf8_str());
  Pump(50);
}

// Selecting everything first makes the typed text replace the old text. A failed assertion leaves
// only this function, so the caller goes on with the test failure recorded.
void Retype(wxWindow& dialog, int id, const wxString& text) {
  wxWindow* edit = dialog.FindWindow(id);
  ASSERT_NE(edit, nullptr) << "no control " << id;
  // The text interface is a separate base class beside wxWindow, so only a dynamic cast can reach
  // it from the window pointer.
  auto* entry = dynamic_cast<wxTextEntryBase*>(edit);
  ASSERT_NE(entry, nullptr) << "control " << id << " takes no typed text";
  Click(edit);
  entry->SelectAll();
  TypeText(edit, text);
  Pump(100);
}

void ClickOn(wxWindow& dialog, int id) {
  wxWindow* control = dialog.FindWindow(id);
  ASSERT_NE(control, nullptr) << "no control " << id;
  // Near the left edge at half height, where a check box or radio button has its mark: the middle
  // of a wide control can lie beyond its label.
  Click(control, wxPoint(6, control->GetClientSize().y / 2));
}

void PickInCombo(wxWindow* control, int index) {
  ASSERT_NE(control, nullptr) << "no drop-down";
  auto* entries = dynamic_cast<wxItemContainer*>(control);
  ASSERT_NE(entries, nullptr) << "control " << control->GetId() << " has no entries";
  // A negative index fails here too, because as an unsigned number it becomes larger than any
  // count.
  ASSERT_LT(static_cast<unsigned>(index), entries->GetCount()) << "no entry " << index;
  // Under GTK a combo box is also a choice: ask for the combo first.
  const bool combo = dynamic_cast<wxComboBox*>(control) || dynamic_cast<wxOwnerDrawnComboBox*>(control);
  MoveInto(control);
  entries->SetSelection(index);
  // SetSelection() sends no event, so the one a user's pick would cause is built here and handed
  // to the control's handlers.
  wxCommandEvent picked(combo ? wxEVT_COMBOBOX : wxEVT_CHOICE, control->GetId());
  picked.SetEventObject(control);
  picked.SetInt(index);
  picked.SetString(entries->GetString(index));
  control->GetEventHandler()->ProcessEvent(picked);
  Pump(100);
}

// Opens a popup, lets choose() pick an entry from what it shows and returns the entries seen, or
// an empty list when no menu came. The walk runs on its timer while the menu is open. When a menu
// closes before its pick has taken effect, the whole round is repeated once, so open() and
// choose() can both be called twice.
std::vector<PopupItem> InPopup(const std::function<void()>& open,
                               const std::function<int(const std::vector<PopupItem>&)>& choose) {
  for (int attempt = 1;; ++attempt) {
    MenuOpenFilter filter;
    std::vector<PopupItem> items;
    std::optional<wxString> picked;
    int picked_id = 0;
    // Runs from the walk's timer and writes to the locals above, which are declared before the
    // walk so that they outlive it.
    PopupWalk walk([&]() -> GtkWidget* {
      if (!filter.menu_) return nullptr;
      items = ReadItems(*filter.menu_);
      const int chosen = choose(items);
      // An index outside the list, such as -1, or a disabled entry picks nothing; the null makes
      // the walk close the menu with Escape.
      if (chosen < 0 || chosen >= static_cast<int>(items.size()) || !items[chosen].enabled) return nullptr;
      wxMenuItem* item = filter.menu_->GetMenuItems()[chosen];
      picked = items[chosen].label;
      picked_id = item->GetId();
      // The GTK widget of the item, which the walk compares with the menu's selection after each
      // key.
      return item->GetMenuItem();
    });
    // False, because a click that opens no menu is a valid outcome here and gives an empty list.
    walk.Start(false);
    open();
    // Under load the click's events can still be on their way when open() returns; the menu
    // they open comes in the pump and is walked too, not left open with no one to pick.
    gdk_display_sync(gdk_display_get_default());
    Pump(50);
    walk.Stop();
    // A menu can close before its pick ran (a stray release outside it, under load): a user
    // would pick again.
    if (!(walk.SawMenu() || filter.menu_) || walk.Failed()) return items;
    // Finished when nothing was to be picked, or when the picked item's command was really seen.
    // Sending Return alone proves nothing, since the menu may have closed before the key arrived.
    if (walk.Picked() && (!picked || filter.Ran(picked_id))) return items;
    const std::string what = picked ? "\"" + std::string(picked->utf8_str()) + "\"" : std::string("its pick");
    if (attempt == 2) {
      StuckWatch::Fail("the popup menu closed twice before " + what + " ran");
      return items;
    }
    std::fprintf(stderr, "the popup menu closed before %s ran; it is opened again\n", what.c_str());
  }
}

wxString PageText(HtmlPane& pane) {
  return pane.RunScript("document.body ? document.body.innerText : ''").value_or("");
}

bool WaitLoaded(HtmlPane& pane, int max_ms) {
  return PumpUntil([&pane] { return !pane.IsLoading(); }, max_ms);
}

namespace {

// Where the link is on screen: nullopt when the page has no such link, (-1, -1) while the
// page's pictures are still loading (until then the layout, and so the link's place, can move).
std::optional<wxPoint> LinkPoint(HtmlPane& pane, const wxString& href) {
  wxString quoted = href;
  // Backslashes come first: in the other order, the ones added before quotes would be doubled and
  // the quote would end the script's string.
  quoted.Replace("\\", "\\\\");
  quoted.Replace("'", "\\'");
  // The href is compared as written in the page, and the first match is used. The link is scrolled
  // into view before it is measured, and only its first rectangle counts, as a link broken across
  // lines has several. The point lies at most 4 pixels in: a link 100 wide at x 20 gives 24, one 6
  // wide gives 23.
  const wxString script =
      "(function(){var links=document.getElementsByTagName('a');"
      "for(var i=0;i<links.length;i++){if(links[i].getAttribute('href')=='" + quoted + "'){"
      "var images=document.images;"
      "for(var j=0;j<images.length;j++){if(!images[j].complete)return '-1,-1';}"
      "links[i].scrollIntoView();var r=links[i].getClientRects()[0];"
      "return Math.round(r.left+Math.min(r.width/2,4))+','+Math.round(r.top+r.height/2);}}"
      "return '';})()";
  const std::optional<wxString> result = pane.RunScript(script);
  if (!result || result->empty()) return std::nullopt;
  long x = 0;
  long y = 0;
  if (!result->BeforeFirst(',').ToLong(&x) || !result->AfterFirst(',').ToLong(&y)) return std::nullopt;
  return wxPoint(static_cast<int>(x), static_cast<int>(y));
}

}  // namespace

bool ClickLink(HtmlPane& pane, const wxString& href) {
  const wxPoint kNotReady(-1, -1);
  std::optional<wxPoint> point;
  // A click while the link still moves could hit another link: it must hold its place.
  const bool settled = PumpUntil(
      [&] {
        const std::optional<wxPoint> before = LinkPoint(pane, href);
        // A page without the link ends the wait at once and does not use up the 10 s.
        if (!before) return true;
        if (*before == kNotReady) return false;
        Pump(50);
        point = LinkPoint(pane, href);
        // Two looks 50 ms apart must agree: (40, 100) followed by (40, 180) means the layout still
        // moves, and the next round measures afresh.
        return point == before;
      },
      10000);
  if (!settled || !point) return false;
  Click(pane.GetWebView(), *point);
  return true;
}

bool PointerGrabbed() {
  GdkDisplay* display = gdk_display_get_default();
  return gdk_display_device_is_grabbed(display, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
}

std::string Screenshot(const std::string& name) {
  // Lets outstanding painting reach the screen. Handlers run here too, so what a caller wants to
  // record about the present state must be read before the call.
  Pump(100);
  std::filesystem::create_directories(PELMARIS_SCREENSHOT_DIR);
  const std::string path = (std::filesystem::path(PELMARIS_SCREENSHOT_DIR) / (name + ".png")).string();
  // Grabbing the root window captures the whole screen, including popup menus and the windows of
  // other programs.
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* pixels = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
  if (!pixels) {
    ADD_FAILURE() << "could not grab the screen";
    return {};
  }
  GError* error = nullptr;
  if (!gdk_pixbuf_save(pixels, path.c_str(), "png", &error, nullptr)) {
    ADD_FAILURE() << "could not save " << path << ": " << (error ? error->message : "");
    if (error) g_error_free(error);
  }
  g_object_unref(pixels);
  return path;
}

bool ToolTipShown() {
  bool shown = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    // The hint alone is not enough, since a tooltip's window can exist without being on screen.
    if (gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_TOOLTIP && gtk_widget_get_mapped(GTK_WIDGET(window))) {
      shown = true;
    }
  }
  g_list_free(windows);
  return shown;
}

wxColour ScreenPixel(const wxPoint& screen_point) {
  GdkPixbuf* pixels = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), screen_point.x, screen_point.y, 1, 1);
  // A failed grab gives an invalid colour, for which IsOk() is false.
  if (!pixels) return {};
  const guchar* rgb = gdk_pixbuf_get_pixels(pixels);
  const wxColour colour(rgb[0], rgb[1], rgb[2]);
  g_object_unref(pixels);
  return colour;
}

bool SamePixels(const wxBitmap& first, const wxBitmap& second) {
  const wxImage a = first.ConvertToImage();
  const wxImage b = second.ConvertToImage();
  if (a.GetSize() != b.GetSize()) return false;
  // An image holds three bytes a pixel, so 10 by 4 pixels compare 120 bytes. The size check above
  // keeps this within both buffers. Transparency is stored apart from these bytes and is not
  // compared.
  return std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

// Returns the first shown modal dialog in the toolkit's list, which need not be the topmost when
// several are open.
wxDialog* ShownModalDialog() {
  if (InsideClipboardQuery()) return nullptr;
  for (wxWindow* top : wxTopLevelWindows) {
    auto* dialog = pelmaris::ui::KindOf<wxDialog>(top);
    if (dialog && dialog->IsModal() && dialog->IsShownOnScreen()) return dialog;
  }
  return nullptr;
}

// Returns at once; the action runs later, from the timer, on the first modal dialog found. The
// watch goes on after the caller has returned, so whatever the action captures by reference must
// live until then.
void WhenModal(std::function<void(wxWindow* dialog)> action) {
  wxTimer* timer = NewWatchTimer();
  StuckWatch::WaiterArmed();
  timer->Bind(wxEVT_TIMER, [timer, action = std::move(action)](wxTimerEvent&) {
    wxDialog* dialog = ShownModalDialog();
    if (!dialog) return;
    // Stopped before the action, which may pump events: a further tick would otherwise run the
    // action again inside itself.
    timer->Stop();
    StuckWatch::WaiterMatched();
    // Tells the stuck watch until the end of this handler that the dialog is being worked on, so a
    // long action is not taken for a hang.
    StuckWatch::Acting acting(dialog);
    action(dialog);
  });
  timer->Start(50);
}

namespace {

void WhenTopmostModal(std::function<bool(wxDialog&)> match, std::function<void(wxDialog*)> action,
                      std::function<bool()> ready) {
  wxTimer* timer = NewWatchTimer();
  StuckWatch::WaiterArmed();
  timer->Bind(wxEVT_TIMER, [timer, match = std::move(match), action = std::move(action),
                            ready = std::move(ready)](wxTimerEvent&) {
    // A null ready sets no condition; otherwise it is asked again at each tick until it holds.
    if (InsideClipboardQuery() || (ready && !ready())) return;
    for (wxWindow* top : wxTopLevelWindows) {
      auto* dialog = pelmaris::ui::KindOf<wxDialog>(top);
      if (!dialog || !dialog->IsModal() || !dialog->IsShownOnScreen() || !match(*dialog)) continue;
      // While another modal dialog opened from this one is up, input cannot reach it; a later tick
      // tries again.
      if (!IsTopmostModal(dialog)) continue;
      timer->Stop();
      StuckWatch::WaiterMatched();
      StuckWatch::Acting acting(dialog);
      WaitManaged(dialog);  // lets it lay out and paint before the action looks at it
      action(dialog);
      // The action may have closed windows and so changed the list, so the loop must not go on.
      return;
    }
  });
  timer->Start(50);
}

}  // namespace

void WhenDialog(const wxString& title, std::function<void(wxDialog* dialog)> action, std::function<bool()> ready) {
  WhenTopmostModal([title](wxDialog& dialog) { return dialog.GetTitle() == title; }, std::move(action),
                   std::move(ready));
}

void WhenModalWith(int control_id, std::function<void(wxDialog* dialog)> action) {
  // FindWindow() also searches nested children, so the control may sit at any depth of the dialog.
  WhenTopmostModal([control_id](wxDialog& dialog) { return dialog.FindWindow(control_id) != nullptr; },
                   std::move(action), nullptr);
}

void ChooseInPopup(wxWindow* button, std::vector<int> keys) {
  // Walks live until the binary ends: a key they send may start a command that pumps events.
  static std::vector<std::unique_ptr<PopupWalk>> walks;
  walks.push_back(std::make_unique<PopupWalk>(std::move(keys)));
  // Started before the click, which may not return until the menu has closed. Here a menu is
  // expected, and its absence fails the test.
  walks.back()->Start(true);
  Click(button);
}

namespace {

// The program's own message box is preferred. Otherwise GTK's windows are searched, which also
// finds dialogs the toolkit made itself; the loop does not stop at a match, so the last mapped one
// in the list counts.
std::optional<wxRect> StandardDialogRect() {
  for (wxWindow* top : wxTopLevelWindows) {
    auto* box = pelmaris::ui::KindOf<pelmaris::ui::MessageBoxDialog>(top);
    if (box && box->IsShownOnScreen()) return box->GetScreenRect();
  }
  std::optional<wxRect> found;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    if (!GTK_IS_DIALOG(widget) || !gtk_widget_get_mapped(widget)) continue;
    GdkWindow* window = gtk_widget_get_window(widget);
    int x = 0;
    int y = 0;
    gdk_window_get_origin(window, &x, &y);
    found = wxRect(x, y, gdk_window_get_width(window), gdk_window_get_height(window));
  }
  g_list_free(windows);
  return found;
}

}  // namespace

// Hands over a screen rectangle and not a window, since a GTK dialog may have no wxWidgets object.
// Unlike the other waiters, it does not register with the stuck watch.
void WhenStandardDialog(std::function<void(wxRect screen_rect)> action) {
  wxTimer* timer = NewWatchTimer();
  timer->Bind(wxEVT_TIMER, [timer, action = std::move(action)](wxTimerEvent&) {
    const std::optional<wxRect> rect = InsideClipboardQuery() ? std::nullopt : StandardDialogRect();
    if (!rect) return;
    timer->Stop();
    action(*rect);
  });
  timer->Start(100);
}

// Moves the pointer to the middle of the rectangle but sets no focus, so the key goes to whichever
// window holds the keyboard. It does not pump after the key: the effect shows once the event loop
// runs again.
void PressKeyAt(const wxRect& screen_rect, int key, int modifiers) {
  wxUIActionSimulator simulator;
  simulator.MouseMove(screen_rect.GetPosition() + wxPoint(screen_rect.width / 2, screen_rect.height / 2));
  Pump(100);
  simulator.Char(key, modifiers);
}

}  // namespace pelmaris::ui::testing

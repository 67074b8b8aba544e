#pragma once
// Windowed tests: the wx application starts from the GoogleTest environment (listing the tests
// needs no display), each binary gets fresh XDG folders, and wx assertions fail the running
// test. Tests run under a window manager (scripts/run-on-display), as users do; still, every
// action first moves the pointer into its target and gives it the focus, as a user's click
// would. The actions that timers start (WhenModal, WhenDialog, InPopup ...)
// never start inside a clipboard query, whose wait under GTK runs timers.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/window.h>

namespace pelmaris::ui {
class HtmlPane;
class WindowedUiServices;
}

namespace pelmaris::ui::testing {

// The binary's fresh folder (XDG_CONFIG_HOME and the others are below it).
std::string TestHome();

// The running application's message boxes and choosers, which a test answers ahead.
WindowedUiServices& Boxes();

// Runs the toolkit's events, queued calls and idle handlers for at least ms milliseconds.
void Pump(int ms = 0);
// Pumps until done() holds; false when it still does not after max_ms.
bool PumpUntil(const std::function<bool()>& done, int max_ms = 20000);

// Shows the top-level window, raises it and waits until it is on screen, active and sized.
void ShowAndWait(wxWindow* top);
// Moves the pointer to the point (client coordinates of window; its centre by default) and
// gives the window the focus.
void MoveInto(wxWindow* window, std::optional<wxPoint> at = std::nullopt);
void Click(wxWindow* window, std::optional<wxPoint> at = std::nullopt, int button = wxMOUSE_BTN_LEFT);
// Clicks the window's centre and waits until done() holds; when the click showed no effect
// within max_ms (lost on a loaded display), clicks once more and waits again. Only for clicks
// whose effect done() sees at once, so that the second click cannot act twice.
bool ClickUntil(wxWindow* window, const std::function<bool()>& done, int max_ms = 5000);
// Presses the left button at from, moves to to in steps, releases (client coordinates).
void Drag(wxWindow* window, wxPoint from, wxPoint to);
// Drags with the real mouse from a point of one window to a point of another (client
// coordinates), holding hold_ms before the release. It waits first, so that its press is not
// the second half of a double click.
void DragBetween(wxWindow* from_window, wxPoint from, wxWindow* to_window, wxPoint to, int hold_ms = 0);
// Types a key (WXK_... or a character) with modifiers (wxMOD_CONTROL ...) into the focus of window.
void PressKey(wxWindow* window, int key, int modifiers = 0);
void TypeText(wxWindow* window, const wxString& text);

// A user's edits of one control of a dialog (or wizard page), found by id; a missing control, or
// one of another kind, fails the running test.
// Replaces the whole text of an edit (a text control, a combo box's, a spin control's, a
// one-line editor's) by typing.
void Retype(wxWindow& dialog, int id, const wxString& text);
// Clicks near the left end of the control, where a check box or radio button has its box.
void ClickOn(wxWindow& dialog, int id);
// Picks the entry of that index from a drop-down (a choice or a combo box, owner-drawn ones
// too): the pointer moves in, then the selection and the control's own event, as a pick with
// the mouse.
void PickInCombo(wxWindow* control, int index);

struct PopupItem {
  int id = 0;  // the design's command id
  wxString label;  // the text as shown, mnemonics removed
  wxString accelerator;  // the text after the tab, shown on the right
  bool enabled = false;
  bool checked = false;
  bool checkable = false;  // drawn with a check box, ticked or not
  bool separator = false;
  std::vector<PopupItem> submenu;  // the items of a submenu entry, read with the popup
};
// Runs open(), which shows a popup menu and returns when it closes. Once the popup is on screen
// and holds the keyboard, its items are read and choose(items) picks an index (or -1 for none);
// the choice is made with the arrow keys and Return (Escape for none), each key sent again once
// when the menu did not take it. A pick the menu closed on without running it is made once
// more, with open() run again. Returns the items seen (empty: no popup opened).
std::vector<PopupItem> InPopup(const std::function<void()>& open,
                               const std::function<int(const std::vector<PopupItem>&)>& choose);

// The text the pane's page shows (its body's innerText; empty while it has no body).
wxString PageText(HtmlPane& pane);
// Clicks the link whose href attribute equals href in the pane's page. False when there is none.
bool ClickLink(HtmlPane& pane, const wxString& href);
// Waits until the pane has loaded its page.
bool WaitLoaded(HtmlPane& pane, int max_ms = 20000);

// True while a window of this program holds the pointer, as a drag-and-drop loop does.
bool PointerGrabbed();

// Grabs the X screen into <build>/screenshots/<name>.png; returns the file's path.
std::string Screenshot(const std::string& name);
// True while a toolkit tooltip (the small window a title or a help text opens) is on screen.
bool ToolTipShown();

// The colour of one point of the X screen (what is on screen now, not what a window means
// to draw).
wxColour ScreenPixel(const wxPoint& screen_point);
// Two bitmaps are the same picture (size and colours; transparency aside).
bool SamePixels(const wxBitmap& first, const wxBitmap& second);

// The modal dialog on screen; none while a clipboard query waits (its loop runs timers).
wxDialog* ShownModalDialog();
// Runs action as soon as a modal dialog is open (from inside its loop); the dialog is passed.
void WhenModal(std::function<void(wxWindow* dialog)> action);
// Runs action once the modal dialog captioned title is on screen with no dialog opened from it
// above it (nested dialogs: the inner one). With ready, also waits until ready() holds.
void WhenDialog(const wxString& title, std::function<void(wxDialog* dialog)> action,
                std::function<bool()> ready = nullptr);
// The same for the modal dialog that holds the control.
void WhenModalWith(int control_id, std::function<void(wxDialog* dialog)> action);
// Clicks the button, whose popup then opens, and walks the popup with keys (WXK_DOWN, WXK_RIGHT,
// WXK_RETURN ...), each once the popup holds the keyboard and has taken the one before.
void ChooseInPopup(wxWindow* button, std::vector<int> keys);

// Runs action(screen rectangle) once a standard dialog is on screen: the programs' message box,
// or a toolkit dialog such as the colour chooser.
void WhenStandardDialog(std::function<void(wxRect screen_rect)> action);
// Moves the pointer into the rectangle (screen coordinates) and presses the key there.
void PressKeyAt(const wxRect& screen_rect, int key, int modifiers = 0);

// A popup menu that no key of the test reaches fails the test after a while, a modal dialog
// that stays while the test waits for another one after a longer while: with a screenshot and
// the display's windows, and the window is closed, so the test goes on instead of hanging.
// Sets both limits (0: the defaults, 30 s and 180 s).
void SetStuckLimit(int ms);
// A test still running this many seconds from now (0: the default, 12 minutes) has its main loop
// stuck: the program ends with the display's windows and every thread's stack.
void SetStuckTestLimit(int seconds);
// This program's top-level windows, its open popup menus and the display's named X windows.
std::string DisplayWindows();

// Assertions seen since the last call (each also failed the running test).
int TakeAssertCount();

}  // namespace pelmaris::ui::testing

#pragma once
// Round trip of a dialog window, for table tests of many dialogs. The test prepares a dialog
// logic (and the document it edits); RoundTrip opens the logic's registered window through
// RunModal, reads every control back into a plain picture, lets the test change controls as a
// user would (or not), presses OK with a real button event and reports what the logic holds
// before and after. A dialog then needs one row, not a test of its own:
//
//   struct Row {
//     const char* name;
//     std::function<std::unique_ptr<CDialogLogic>(CTarnwickDoc&)> make;  // loads the logic
//     std::function<std::string(const CDialogLogic&)> describe;          // its members as text
//     std::function<void(CDialogLogic&)> store;                          // the caller's OK part
//     std::vector<ControlPicture> expected;                              // id, kind, text ...
//   };
//   for (const Row& row : rows) {
//     SCOPED_TRACE(row.name);
//     auto logic = row.make(doc);
//     const RoundTripResult trip = RoundTrip(*logic, row.describe);
//     EXPECT_EQ(trip.result, IDOK) << trip.shown.Describe();
//     for (const ControlPicture& control : row.expected) ExpectShows(trip.shown, control);
//     EXPECT_EQ(trip.logic_after, trip.logic_before);  // OK without a change changes nothing
//     row.store(*logic);
//     ASSERT_TRUE(doc.OnSaveDocument(after));          // byte-identical to the file saved before
//   }
//
// A row with a change passes change(dialog), which sets controls as a user would (SetValue,
// SetSelection ...); trip.before_ok then shows them and logic_after what OK made of them.
// designer/shell/ui/tests/dialog_round_trip_test.cpp and the browser's and dashboard's tests of
// that name are worked examples.
//
// A dialog whose OnOK refuses (a message box) is cancelled after the refusal: result is then
// IDCANCEL and messages holds what the user was told.
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

#include "platform/core/dialog_logic.h"

namespace pelmaris::ui::testing {

// One control as the window shows it. Fields that do not apply to the kind keep their defaults.
struct ControlPicture {
  int id = 0;          // the design's control id (labels and frames often have none: negative)
  std::string kind;    // text, check, radio, choice, combo, list, listctrl, tree, spin, radiobox,
                       // label, group, button or other
  wxString text;       // an edit's text, a label's or button's caption, a choice's selected item
  int check = -1;      // check box 0, 1 or 2 (undetermined), radio button 0 or 1; else -1
  int selection = -1;  // selected index of a choice, combo, list, list control or radio box
  std::vector<wxString> items;  // the entries; checked ones of a check list start "[x] ", a list
                                // control's columns are joined by "\t", tree items indented by depth
  bool enabled = true;
  bool shown = true;
};

struct DialogPicture {
  wxString caption;
  std::vector<ControlPicture> controls;  // in window order, children after their parent

  // The first control of that id; fails the running test and gives an empty picture when none.
  const ControlPicture& Control(int id) const;
  // One line per control, for failure messages and golden texts.
  std::string Describe() const;
};

// Checks the fields of expected that it sets (kind, text, check, selection, items; enabled and
// shown always) against the control of its id.
void ExpectShows(const DialogPicture& picture, const ControlPicture& expected);

struct RoundTripResult {
  bool opened = false;        // a window opened (false: the logic has no registered window)
  DialogPicture shown;        // the window as it opened, before any change
  DialogPicture before_ok;    // the window as OK was pressed (after change)
  int result = 0;             // what RunModal answered
  std::vector<CString> messages;  // message boxes shown while the window was open
  std::string logic_before;   // describe(logic) before the window opened
  std::string logic_after;    // describe(logic) after it closed
};

// Reads every control of the window.
DialogPicture ReadDialog(wxWindow& dialog);

// Runs the logic's window through RunModal: reads it, runs change (a user's typing) when given,
// then presses OK with a wxEVT_BUTTON event of the OK button (id IDOK). describe tells what the
// logic holds; without it logic_before and logic_after stay empty.
RoundTripResult RoundTrip(CDialogLogic& logic, const std::function<std::string(const CDialogLogic&)>& describe = nullptr,
                          const std::function<void(wxDialog&)>& change = nullptr);

}  // namespace pelmaris::ui::testing

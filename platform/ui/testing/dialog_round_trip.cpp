/*
 * Drives a dialog window as a user would and turns it into plain data that tests can compare.
 * RoundTrip arms a timer and enters RunModal, which blocks; the timer's handler then runs inside
 * the modal loop, where it reads the window, applies the change, reads again and presses OK.
 * ReadDialog walks the window tree through ReadChildren, and ReadControl turns one control into a
 * ControlPicture. The pictures are copies, so ExpectShows can compare them by id after the window
 * is gone.
 */
#include "platform/ui/testing/dialog_round_trip.h"

#include <gtest/gtest.h>

#include <sstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include "platform/ui/kind_of.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"

namespace pelmaris::ui::testing {
namespace {

std::vector<wxString> ItemsOf(const wxItemContainerImmutable& container) {
  std::vector<wxString> items;
  for (unsigned item_idx = 0; item_idx < container.GetCount(); ++item_idx) items.push_back(container.GetString(item_idx));
  return items;
}

void ReadListCtrl(wxListCtrl& list, ControlPicture& picture) {
  picture.kind = "listctrl";
  const int columns = std::max(list.GetColumnCount(), 1);
  for (long row = 0; row < list.GetItemCount(); ++row) {
    wxString line = list.GetItemText(row, 0);
    for (int column = 1; column < columns; ++column) line += "\t" + list.GetItemText(row, column);
    picture.items.push_back(line);
  }
  // The search from -1 starts at the first row; of several selected rows the first counts, and
  // with none the answer is -1, the picture's own default.
  picture.selection = static_cast<int>(list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

// Writes the branch depth first, collapsed items too: root, child and grandchild are indented by
// 0, 2 and 4 blanks. A hidden root gets no entry and its children stay at depth 0. The selection
// is an index into the written items; of several selected ones the last counts.
void ReadTree(wxTreeCtrl& tree, const wxTreeItemId& item, int depth, ControlPicture& picture) {
  if (!item.IsOk()) return;
  const bool hidden_root = item == tree.GetRootItem() && tree.HasFlag(wxTR_HIDE_ROOT);
  if (!hidden_root) {
    picture.items.push_back(wxString(' ', 2 * depth) + tree.GetItemText(item));
    if (tree.IsSelected(item)) picture.selection = static_cast<int>(picture.items.size()) - 1;
  }
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk(); child = tree.GetNextChild(item, cookie)) {
    ReadTree(tree, child, hidden_root ? depth : depth + 1, picture);
  }
}

// Fills the picture of one control; false for a window that is only a container.
bool ReadControl(wxWindow& window, ControlPicture& picture) {
  // A derived class must be asked for before its base: a check list read as a wxListBox would lose
  // its "[x] " marks. wxControl, the base of the others, therefore comes last, and a plain panel
  // falls through to false.
  if (auto* stc = KindOf<wxStyledTextCtrl>(&window)) {
    picture.kind = "text";
    picture.text = stc->GetText();
  } else if (auto* text = KindOf<wxTextCtrl>(&window)) {
    picture.kind = "text";
    picture.text = text->GetValue();
  } else if (auto* check = KindOf<wxCheckBox>(&window)) {
    picture.kind = "check";
    // GetLabelText drops the mnemonic mark, so "&Bold" is read as "Bold"; the GetLabel of the
    // "other" branch keeps it.
    picture.text = check->GetLabelText();
    picture.check = static_cast<int>(check->Get3StateValue());
  } else if (auto* radio = KindOf<wxRadioButton>(&window)) {
    picture.kind = "radio";
    picture.text = radio->GetLabelText();
    picture.check = radio->GetValue() ? 1 : 0;
  } else if (auto* combo = KindOf<wxComboBox>(&window)) {  // before wxChoice: a GTK combo is one
    picture.kind = "combo";
    picture.text = combo->GetValue();
    picture.items = ItemsOf(*combo);
    picture.selection = combo->GetSelection();
  } else if (auto* choice = KindOf<wxChoice>(&window)) {
    picture.kind = "choice";
    picture.text = choice->GetStringSelection();
    picture.items = ItemsOf(*choice);
    picture.selection = choice->GetSelection();
  } else if (auto* checklist = KindOf<wxCheckListBox>(&window)) {
    picture.kind = "list";
    for (unsigned item_idx = 0; item_idx < checklist->GetCount(); ++item_idx) {
      picture.items.push_back((checklist->IsChecked(item_idx) ? "[x] " : "") + checklist->GetString(item_idx));
    }
    picture.selection = checklist->GetSelection();
  } else if (auto* list = KindOf<wxListBox>(&window)) {
    picture.kind = "list";
    picture.items = ItemsOf(*list);
    wxArrayInt selections;
    // GetSelections also works for a multiple-selection list, for which GetSelection is not meant;
    // the first index stands for the whole selection.
    picture.selection = list->GetSelections(selections) > 0 ? selections[0] : -1;
  } else if (auto* list_ctrl = KindOf<wxListCtrl>(&window)) {
    ReadListCtrl(*list_ctrl, picture);
  } else if (auto* tree = KindOf<wxTreeCtrl>(&window)) {
    picture.kind = "tree";
    ReadTree(*tree, tree->GetRootItem(), 0, picture);
  } else if (auto* spin = KindOf<wxSpinCtrl>(&window)) {
    picture.kind = "spin";
    picture.text = wxString::Format("%d", spin->GetValue());
  } else if (auto* radio_box = KindOf<wxRadioBox>(&window)) {
    picture.kind = "radiobox";
    picture.text = radio_box->GetLabelText();
    for (unsigned item_idx = 0; item_idx < radio_box->GetCount(); ++item_idx) picture.items.push_back(radio_box->GetString(item_idx));
    picture.selection = radio_box->GetSelection();
  } else if (auto* box = KindOf<wxStaticBox>(&window)) {
    picture.kind = "group";
    picture.text = box->GetLabelText();
  } else if (auto* label = KindOf<wxStaticText>(&window)) {
    picture.kind = "label";
    picture.text = label->GetLabelText();
  } else if (auto* button = KindOf<wxButton>(&window)) {
    picture.kind = "button";
    picture.text = button->GetLabelText();
  } else if (KindOf<wxControl>(&window)) {
    picture.kind = "other";
    picture.text = window.GetLabel();
  } else {
    return false;
  }
  picture.id = window.GetId();
  // These are the control's own flags, not its parents': an enabled check box on a disabled or
  // hidden panel still reads as enabled and shown.
  picture.enabled = window.IsThisEnabled();
  picture.shown = window.IsShown();
  return true;
}

void ReadChildren(wxWindow& parent, DialogPicture& picture) {
  for (wxWindow* child : parent.GetChildren()) {
    if (child->IsTopLevel()) continue;  // a dialog opened from this one
    ControlPicture control;
    const bool is_control = ReadControl(*child, control);
    if (is_control) picture.controls.push_back(control);
    // Composite controls (a combo's entry, a grid's editors) are read as one.
    if (!is_control || control.kind == "group") ReadChildren(*child, picture);
  }
}

std::string Joined(const std::vector<wxString>& items) {
  std::string joined;
  for (const wxString& item : items) joined += (joined.empty() ? "" : "|") + item.utf8_string();
  return joined;
}

std::vector<CString> MessageTexts() {
  std::vector<CString> texts;
  for (const auto& message : CWinAppEx::Get()->GetUiServices().GetMessages()) texts.push_back(message.text);
  return texts;
}

// Presses the button of that id as its click would.
bool PressButton(wxDialog& dialog, int id) {
  auto* button = KindOf<wxButton>(dialog.FindWindow(id));
  if (!button) return false;
  // The event starts at the button's own handler and, if not taken there, climbs to the dialog as
  // a real click's would. ProcessEvent returns only after the handlers have run. True means that
  // the button was found, not that the dialog accepted the press.
  wxCommandEvent press(wxEVT_BUTTON, id);
  press.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(press);
  return true;
}

}  // namespace

const ControlPicture& DialogPicture::Control(int id) const {
  for (const ControlPicture& control : controls) {
    if (control.id == id) return control;
  }
  ADD_FAILURE() << "no control " << id << " in \"" << caption.utf8_string() << "\":\n" << Describe();
  // ADD_FAILURE does not end the test, so a reference must still be returned; the static object
  // outlives the call.
  static const ControlPicture none;
  return none;
}

std::string DialogPicture::Describe() const {
  std::ostringstream out;
  for (const ControlPicture& control : controls) {
    // Fields at their defaults are left out: a ticked, enabled box with id 1001 gives 1001 check
    // "Bold" check=1.
    out << control.id << ' ' << control.kind;
    if (!control.enabled) out << " disabled";
    if (!control.shown) out << " hidden";
    if (!control.text.empty()) out << " \"" << control.text.utf8_string() << '"';
    if (control.check >= 0) out << " check=" << control.check;
    if (control.selection >= 0) out << " selection=" << control.selection;
    if (!control.items.empty()) out << " items=" << Joined(control.items);
    out << '\n';
  }
  return out.str();
}

void ExpectShows(const DialogPicture& picture, const ControlPicture& expected) {
  const ControlPicture& shown = picture.Control(expected.id);
  SCOPED_TRACE("control " + std::to_string(expected.id));
  // Braces: the checks are macros with an else of their own.
  if (!expected.kind.empty()) {
    EXPECT_EQ(shown.kind, expected.kind);
  }
  // An empty expected text means not checked, so a test that needs an empty edit must compare
  // Control(id).text itself.
  if (!expected.text.empty()) {
    EXPECT_EQ(shown.text, expected.text);
  }
  if (expected.check >= 0) {
    EXPECT_EQ(shown.check, expected.check);
  }
  if (expected.selection >= 0) {
    EXPECT_EQ(shown.selection, expected.selection);
  }
  if (!expected.items.empty()) {
    EXPECT_EQ(shown.items, expected.items);
  }
  EXPECT_EQ(shown.enabled, expected.enabled);
  EXPECT_EQ(shown.shown, expected.shown);
}

DialogPicture ReadDialog(wxWindow& dialog) {
  DialogPicture picture;
  picture.caption = dialog.GetLabel();
  ReadChildren(dialog, picture);
  return picture;
}

RoundTripResult RoundTrip(CDialogLogic& logic, const std::function<std::string(const CDialogLogic&)>& describe,
                          const std::function<void(wxDialog&)>& change) {
  RoundTripResult trip;
  if (describe) trip.logic_before = describe(logic);
  // The list may already hold messages from earlier trips, so its length now marks where this
  // trip's begin.
  const std::size_t messages_before = MessageTexts().size();
  wxTimer watch;
  // A timer of its own: it must stop when RunModal returns, which WhenModal's does not.
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    wxDialog* dialog = ShownModalDialog();
    if (!dialog) return;
    // Stopped before the first Pump, which runs timers too: another tick would enter this handler
    // again in the middle of the trip.
    watch.Stop();
    trip.opened = true;
    Pump(100);  // idle handlers set the controls' enabled state
    trip.shown = ReadDialog(*dialog);
    if (change) change(*dialog);
    Pump(100);
    trip.before_ok = ReadDialog(*dialog);
    if (!PressButton(*dialog, IDOK)) ADD_FAILURE() << "no OK button:\n" << trip.shown.Describe();
    // Gives the dialog time to act on the press. RunModal cannot return before this handler does,
    // as the handler runs inside its loop.
    Pump(100);
    // Still open: the logic refused; the user gives up.
    if (dialog->IsModal() && dialog->IsShown() && !PressButton(*dialog, IDCANCEL)) dialog->EndModal(IDCANCEL);
  });
  watch.Start(50);
  trip.result = RunModal(logic);
  watch.Stop();
  if (!trip.opened) ADD_FAILURE() << "RunModal opened no window for dialog " << logic.GetDialogId();
  const std::vector<CString> messages = MessageTexts();
  // With 2 messages before and 3 now, only the one at index 2 is taken. The size test keeps the
  // start from lying past the end of a list that has become shorter.
  if (messages.size() > messages_before) trip.messages.assign(messages.begin() + static_cast<long>(messages_before), messages.end());
  if (describe) trip.logic_after = describe(logic);
  return trip;
}

}  // namespace pelmaris::ui::testing

// The window around a dialog logic: one-shot ticks, Escape and the close box as Cancel, OK
// through the logic, control state from the logic.
#include <gtest/gtest.h>
#include <cstdlib>

#include <wx/evtloop.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/ui/dialog_window.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/windowed_ui_services.h"

namespace pelmaris::ui {
namespace {

// Runs real modal dialogs around a small scripted logic and checks which side decides when they
// end. RunModal blocks until the dialog closes, so the tests first register a callback that acts
// on the open dialog, then run it. The callback stores what it sees in locals, and the main checks
// follow once RunModal has returned. The logic counts timer ticks and the window shows that count,
// so both the timer and the refresh from logic to window can be observed.
constexpr int kStatus = 1254;

class TickLogic : public CDialogLogic {
 public:
  TickLogic() : CDialogLogic(305) {}
  bool OnInitDialog() override {
    SetTimer(1, 50);
    // Cancel is shown or hidden once, at initialisation, so tests set cancel_allowed before they
    // build the window. ok_allowed may change while the dialog is open, because OnOK reads it at
    // each call.
    ShowControl(IDCANCEL, cancel_allowed);
    return true;
  }
  void OnTimer(UINT_PTR) override {
    ++ticks;
    // The count is raised before the box opens, so a nested tick would show up as 2 while the box
    // is still on screen.
    if (show_box && ticks == 1) AfxMessageBox(u"Tick shows a box.", MB_OK);
    // Zero means that ticks never end the dialog; with 2, the second tick closes it with IDOK.
    if (end_after > 0 && ticks >= end_after) EndDialog(IDOK);
  }
  bool OnCancel() override { return cancel_allowed; }
  bool OnOK() override { return ok_allowed; }

  int ticks = 0;
  int end_after = 0;
  bool show_box = false;
  bool cancel_allowed = true;
  bool ok_allowed = true;
};

class TickWindow : public DialogWindow {
 public:
  TickWindow(TickLogic& logic) : DialogWindow(nullptr, logic, "Please wait...") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    status_ = new wxStaticText(this, kStatus, "Static");
    sizer->Add(status_, 0, wxALL | wxEXPAND, 8);
    sizer->Add(MakeButtons(true, true), 0, wxEXPAND);
    SetSizer(sizer);
  }
  void RefreshFromLogic() override { status_->SetLabel(wxString::Format("%d", static_cast<TickLogic&>(Logic()).ticks)); }

 private:
  wxStaticText* status_;
};

TEST(DialogWindowTest, ATickThatShowsABoxDoesNotRunAgainMeanwhile) {
  WindowedUiServices real_boxes;
  // The real boxes replace the application's services for this run only. real_boxes is a local, so
  // the current services must be switched back before the test returns.
  core::UiServices::SetCurrent(&real_boxes);
  TickLogic logic;
  logic.show_box = true;
  logic.end_after = 2;
  int ticks_while_box = -1;
  testing::WhenStandardDialog([&](wxRect rect) {
    testing::Pump(500);  // ten periods of the timer
    // Read before Return closes the box: the first tick is still inside AfxMessageBox here, so the
    // count must be 1.
    ticks_while_box = logic.ticks;
    testing::Screenshot("dialog_window_tick_box");
    testing::PressKeyAt(rect, WXK_RETURN);
  });
  TickWindow window(logic);
  EXPECT_EQ(window.RunModal(), IDOK);
  core::UiServices::SetCurrent(&CWinAppEx::Get()->GetUiServices());
  EXPECT_EQ(ticks_while_box, 1);
  EXPECT_EQ(logic.ticks, 2);
}

// A dialog smaller than its title is widened to it, also after a hidden button shrinks it.
TEST(DialogWindowTest, AShortDialogIsAsWideAsItsTitle) {
  TickLogic logic;
  logic.cancel_allowed = false;
  TickWindow window(logic);
  const wxString title = wxString::FromUTF8("Execute this task every day at Łódź and Ørsted");
  window.SetTitle(title);
  int width = 0;
  testing::WhenDialog(title, [&](wxDialog* dialog) {
    // The size is taken while the dialog is open, after OnInitDialog has hidden Cancel and the
    // layout has settled.
    width = dialog->GetSize().x;
    testing::PressKey(dialog, WXK_RETURN);
  });
  EXPECT_EQ(window.RunModal(), IDOK);
  // The title is measured in bold, and the dialog must be strictly wider than that text.
  const wxFont bold = window.GetFont().Bold();
  int title_width = 0;
  int title_height = 0;
  window.GetTextExtent(title, &title_width, &title_height, nullptr, nullptr, &bold);
  EXPECT_GT(width, title_width);
}

TEST(DialogWindowTest, EscapeAndCloseBoxAskTheLogic) {
  struct Case {
    const char* how;
    bool cancel_allowed;
  };
  for (const Case& c : {Case{"escape", true}, Case{"escape", false}, Case{"close", true}, Case{"close", false}}) {
    SCOPED_TRACE(::testing::Message() << c.how << " allowed=" << c.cancel_allowed);
    TickLogic logic;
    logic.cancel_allowed = c.cancel_allowed;
    TickWindow window(logic);
    bool still_open = false;
    bool cancel_shown = true;
    testing::WhenModal([&](wxWindow* dialog) {
      testing::Pump(100);
      cancel_shown = dialog->FindWindow(IDCANCEL)->IsShown();
      if (std::string(c.how) == "escape") testing::PressKey(dialog, WXK_ESCAPE);
      else dialog->Close();
      testing::Pump(200);
      still_open = dialog->IsShown();
      // A refused cancel would leave RunModal blocked for good. IDABORT differs from IDCANCEL, so
      // the result also tells which path closed the dialog: "close" with cancel refused gives
      // still_open true and IDABORT.
      if (still_open) logic.EndDialog(IDABORT);  // a tick ends it from the logic
    });
    const int result = window.RunModal();
    EXPECT_EQ(cancel_shown, c.cancel_allowed);
    EXPECT_EQ(still_open, !c.cancel_allowed);
    EXPECT_EQ(result, c.cancel_allowed ? IDCANCEL : IDABORT);
  }
}

TEST(DialogWindowTest, OkAsksTheLogicAndTheStatusFollowsTicks) {
  TickLogic logic;
  logic.ok_allowed = false;
  TickWindow window(logic);
  bool refused_open = false;
  wxString status;
  testing::WhenModal([&](wxWindow* dialog) {
    // Three ticks leave time for at least one refresh. The exact number is not compared, since the
    // timer keeps running; the label only has to differ from its initial "Static".
    testing::PumpUntil([&] { return logic.ticks >= 3; });
    status = static_cast<wxStaticText*>(dialog->FindWindow(kStatus))->GetLabel();
    testing::Click(dialog->FindWindow(IDOK));
    refused_open = dialog->IsShown();
    // The same button is clicked twice and only the logic's answer changes between the clicks, so
    // the dialog's end depends on OnOK alone.
    logic.ok_allowed = true;
    testing::Screenshot("dialog_window_ok");
    testing::Click(dialog->FindWindow(IDOK));
  });
  EXPECT_EQ(window.RunModal(), IDOK);
  EXPECT_TRUE(refused_open);
  EXPECT_GE(status.Length(), 1u);
  EXPECT_NE(status, "Static");
}

// Fields the user cannot type into look so: on the dialog's background, drawn by the toolkit,
// also when a field turns read-only or editable while the dialog is open.
TEST(DialogWindowTest, ReadOnlyFieldsShowTheDialogsBackground) {
  TickLogic logic;
  logic.cancel_allowed = false;
  TickWindow window(logic);
  auto* single = new wxTextCtrl(&window, wxID_ANY, "KEY", wxDefaultPosition, wxSize(240, -1), wxTE_READONLY);
  auto* multi = new wxTextCtrl(&window, wxID_ANY, "{a}.{b}", wxDefaultPosition, wxSize(240, 60),
                               wxTE_MULTILINE | wxTE_READONLY);
  auto* editable = new wxTextCtrl(&window, wxID_ANY, "typed", wxDefaultPosition, wxSize(240, -1));
  // Inserting each field at position 0 reverses the order: editable ends up on top, then multi,
  // then single, above the status text.
  for (wxTextCtrl* text : {single, multi, editable}) window.GetSizer()->Insert(0, text, 0, wxALL, 8);
  // A point inside the field, right of its text and clear of its frame; the focused field is
  // drawn a shade lighter.
  const auto inside = [](wxWindow* field) {
    const wxRect rect = field->GetScreenRect();
    // In a field 240 pixels wide the sample lies 227 pixels from its left edge, well past the
    // short texts.
    return testing::ScreenPixel(wxPoint(rect.GetRight() - 12, rect.GetBottom() - 8));
  };
  const auto near = [](const wxColour& a, const wxColour& b) {
    // Each channel may differ by 2: 240 and 238 match, 240 and 237 do not.
    return std::abs(a.Red() - b.Red()) <= 2 && std::abs(a.Green() - b.Green()) <= 2 && std::abs(a.Blue() - b.Blue()) <= 2;
  };
  struct Seen {
    bool single, multi, editable;
  };
  std::vector<Seen> seen;
  testing::WhenModal([&](wxWindow* dialog) {
    const auto look = [&] {
      // The pixels come from the screen, so a changed field must be repainted before it is
      // sampled.
      testing::Pump(200);
      const wxSize client = dialog->GetClientSize();
      const wxColour background = testing::ScreenPixel(dialog->ClientToScreen(wxPoint(client.x - 3, client.y - 3)));
      seen.push_back({near(inside(single), background), near(inside(multi), background), near(inside(editable), background)});
    };
    look();
    testing::Screenshot("dialog_window_read_only_fields");
    single->SetEditable(true);
    editable->SetEditable(false);
    look();
    testing::PressKey(dialog, WXK_RETURN);
  });
  EXPECT_EQ(window.RunModal(), IDOK);
  // The checks below index both entries, so the test must stop here if a look is missing.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].single);
  EXPECT_TRUE(seen[0].multi);
  EXPECT_FALSE(seen[0].editable);
  EXPECT_FALSE(seen[1].single);
  EXPECT_TRUE(seen[1].editable);
}

// A tick of the outer dialog opens an inner one; while the inner one's loop is still on the
// stack, both are closed. The outer one must still end (no watchdog needed) with its result.
TEST(DialogWindowTest, AnEndAskedWhileAnInnerDialogUnwindsIsKept) {
  TickLogic inner;
  inner.m_strCaption = u"Inner";
  int inner_result = 0;
  struct OuterLogic : TickLogic {
    std::function<void()> on_tick;
    void OnTimer(UINT_PTR) override {
      // The timer stops before the nested dialog opens, so the outer logic opens just one inner
      // dialog.
      KillTimer(1);
      on_tick();
    }
  } outer;
  outer.m_strCaption = u"Outer";
  outer.on_tick = [&] {
    TickWindow window(inner);
    inner_result = window.RunModal();
  };
  TickWindow outer_window(outer);
  // The click is handled before ProcessEvent returns and needs neither mouse nor focus, so it also
  // reaches the outer window beneath the inner one.
  const auto press_ok = [](wxWindow* dialog) {
    wxCommandEvent click(wxEVT_BUTTON, IDOK);
    dialog->GetEventHandler()->ProcessEvent(click);
  };
  testing::WhenDialog("Inner", [&](wxDialog* dialog) {
    press_ok(dialog);
    // The inner RunModal has not returned yet, so the outer dialog is asked to end while its own
    // loop is not the innermost one.
    press_ok(&outer_window);
  });
  bool watchdog = false;
  wxTimer stuck;
  stuck.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    watchdog = true;
    // If the outer dialog never ends, this leaves the active loop after five seconds, so the test
    // fails instead of hanging.
    wxEventLoopBase::GetActive()->Exit(IDABORT);
  });
  stuck.StartOnce(5000);
  const int result = outer_window.RunModal();
  stuck.Stop();
  EXPECT_FALSE(watchdog);
  EXPECT_EQ(inner_result, IDOK);
  EXPECT_EQ(result, IDOK);
}

}  // namespace
}  // namespace pelmaris::ui

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <wx/clipbrd.h>
#include <wx/display.h>
#include <wx/stattext.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "platform/ui/clipboard_guard.h"
#include "platform/ui/testing/gui_test.h"
#include "platform/ui/windowed_ui_services.h"
#include "platform/ui/wx_text.h"

namespace pelmaris::ui {
namespace {

TEST(WindowedUiServicesTest, RealBoxClosesWithReturnOnItsDefaultButton) {
  WindowedUiServices services;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Owner", wxPoint(0, 0), wxSize(400, 300));
  testing::ShowAndWait(frame);
  struct Case {
    unsigned style;
    int expected;
  };
  const Case cases[] = {
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
      {MB_OKCANCEL | MB_ICONWARNING, IDOK},
  };
  bool shot = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    testing::WhenStandardDialog([&](wxRect rect) {
      if (!shot) testing::Screenshot("message_box");
      shot = true;
      testing::PressKeyAt(rect, WXK_RETURN);
    });
    EXPECT_EQ(services.MessageBox(u"Save changes to Sales?", u"Pelmaris", c.style), c.expected);
  }
  ASSERT_EQ(services.GetMessages().size(), 3u);
  EXPECT_EQ(services.GetMessages()[1].answer, IDNO);
  frame->Destroy();
}

// Only Yes, OK or Return on the default button confirm: Escape and the window's close button (the
// window manager's Close, as Alt+F4 asks it) give No on a Yes/No box and Cancel where the box has
// one, so a question that deletes is never answered Yes by a key that dismisses.
TEST(WindowedUiServicesTest, EscapeAndTheCloseButtonGiveTheNegativeAnswer) {
  WindowedUiServices services;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Owner", wxPoint(0, 0), wxSize(400, 300));
  testing::ShowAndWait(frame);
  struct Way {
    const char* name;
    int key;
    int modifiers;
  };
  const Way escape{"escape", WXK_ESCAPE, 0};
  const Way close{"close", WXK_F4, wxMOD_ALT};
  const Way enter{"return", WXK_RETURN, 0};
  struct Case {
    unsigned style;
    Way way;
    int expected;
  };
  const Case cases[] = {
      {MB_OK | MB_ICONINFORMATION, escape, IDOK},
      {MB_OK | MB_ICONINFORMATION, close, IDOK},
      {MB_OKCANCEL | MB_ICONWARNING, escape, IDCANCEL},
      {MB_OKCANCEL | MB_ICONWARNING, close, IDCANCEL},
      {MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, enter, IDCANCEL},
      {MB_YESNO | MB_ICONERROR, escape, IDNO},
      {MB_YESNO | MB_ICONERROR, close, IDNO},
      {MB_YESNO | MB_ICONERROR, enter, IDYES},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, escape, IDNO},
      {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, close, IDNO},
      {MB_YESNOCANCEL | MB_ICONEXCLAMATION, escape, IDCANCEL},
      {MB_YESNOCANCEL | MB_ICONEXCLAMATION, close, IDCANCEL},
      {MB_YESNOCANCEL | MB_ICONEXCLAMATION, enter, IDYES},
      {MB_RETRYCANCEL, escape, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.way.name) + " on style " + std::to_string(c.style));
    testing::WhenStandardDialog([&](wxRect rect) {
      if (c.style == (MB_YESNO | MB_ICONERROR) && c.way.key == WXK_F4) testing::Screenshot("message_box_yes_no_before_close");
      testing::PressKeyAt(rect, c.way.key, c.way.modifiers);
    });
    EXPECT_EQ(services.MessageBox(u"Are you sure you want to delete this task?\r\n\r\nNightly sales", u"Pelmaris", c.style),
              c.expected);
  }
  frame->Destroy();
}

// A short text under a long title: the window manager would cut a title wider than the box.
TEST(WindowedUiServicesTest, ABoxIsAsWideAsItsTitle) {
  WindowedUiServices services;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Owner", wxPoint(0, 0), wxSize(400, 300));
  testing::ShowAndWait(frame);
  const wxString title = wxString::FromUTF8("Pelmaris Writer: Łódź & Ørsted sales 😀");
  int box_width = 0;
  testing::WhenStandardDialog([&](wxRect rect) {
    box_width = rect.width;
    testing::Screenshot("message_box_long_title");
    testing::PressKeyAt(rect, WXK_RETURN);
  });
  EXPECT_EQ(services.MessageBox(u"Done.", ToCString(title), MB_OK | MB_ICONINFORMATION), IDOK);
  wxFont bold = frame->GetFont().Bold();
  int title_width = 0;
  int title_height = 0;
  frame->GetTextExtent(title, &title_width, &title_height, nullptr, nullptr, &bold);
  EXPECT_GT(box_width, title_width) << title_width;
  frame->Destroy();
}

// A long error (a script's path, then its message) is broken into lines: the box stays within
// the screen and shows every word.
TEST(WindowedUiServicesTest, ALongMessageWrapsWithinTheScreen) {
  WindowedUiServices services;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Owner", wxPoint(0, 0), wxSize(400, 300));
  testing::ShowAndWait(frame);
  wxString text = "/root/.local/share/Pelmaris/Temp/" + wxString('X', 150) + "/preview.vbs(26, 23) VBScript runtime error:";
  for (int word_idx = 0; word_idx < 60; ++word_idx) text << wxString::FromUTF8(" Łódź") << word_idx;
  text << "\r\nThe end.";  // a CR LF, as messages write it, is one line end
  wxRect box;
  wxString shown;
  int lines = 0;
  testing::WhenDialog("Pelmaris", [&](wxDialog* dialog) {
    box = dialog->GetScreenRect();
    for (wxWindow* child : dialog->GetChildren()) {
      auto* label = dynamic_cast<wxStaticText*>(child);
      if (!label) continue;
      shown << label->GetLabel();
      lines += static_cast<int>(label->GetLabel().Freq('\n')) + 1;
    }
    testing::Screenshot("message_box_long_text");
    testing::PressKeyAt(box, WXK_RETURN);
  });
  EXPECT_EQ(services.MessageBox(ToCString(text), u"Pelmaris", MB_OK | MB_ICONSTOP), IDOK);
  const wxRect screen = wxDisplay(0u).GetClientArea();
  EXPECT_TRUE(screen.Contains(box)) << box.x << "," << box.y << " " << box.width << "x" << box.height;
  wxString joined = shown;
  joined.Replace("\n", "");
  EXPECT_EQ(shown.Find('\r'), wxNOT_FOUND);
  wxString expected = text;
  expected.Replace(" ", "");
  expected.Replace("\r\n", "");
  joined.Replace(" ", "");
  EXPECT_EQ(joined, expected);
  EXPECT_GT(lines, 5);
  frame->Destroy();
}

// However long its text, a box keeps within the screen with its OK button in reach: a text too
// long to show whole scrolls in a read-only area that holds it unchanged (a path of 3,000
// characters wraps there), and a short one shows as the box's label as it always did.
TEST(WindowedUiServicesTest, BoxesKeepWithinTheScreen) {
  WindowedUiServices services;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Owner", wxPoint(0, 0), wxSize(400, 300));
  testing::ShowAndWait(frame);
  wxString path = wxString::FromUTF8("/home/łucja/Pelmaris");
  while (path.length() < 3000) path << wxString::FromUTF8("/Ørsted_sales_2024");
  path.Truncate(3000);
  wxString lines;
  for (int line_idx = 1; line_idx <= 400; ++line_idx) lines << "Line " << line_idx << ": no row of [Sales] was read.\r\n";
  struct Case {
    const char* name;
    wxString text;
    bool scrolls;
  };
  const Case cases[] = {
      {"message_box_short", "The cube was built.", false},
      {"message_box_long_path", path, true},
      {"message_box_400_lines", lines, true},
  };
  const wxRect screen = wxDisplay(0u).GetClientArea();
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    wxRect box;
    wxRect ok;
    wxTextCtrl* area = nullptr;
    wxString area_text;
    bool area_editable = true;
    wxString label;
    testing::WhenDialog("Pelmaris", [&](wxDialog* dialog) {
      box = dialog->GetScreenRect();
      for (wxWindow* child : dialog->GetChildren()) {
        if (auto* text = dynamic_cast<wxTextCtrl*>(child)) area = text;
        if (auto* static_text = dynamic_cast<wxStaticText*>(child)) label << static_text->GetLabel();
      }
      if (area) {
        area_text = area->GetValue();
        area_editable = area->IsEditable();
        EXPECT_TRUE(box.Contains(area->GetScreenRect()));
      }
      testing::Screenshot(row.name);
      wxWindow* button = dialog->FindWindow(wxID_OK);
      ASSERT_NE(button, nullptr);
      ok = button->GetScreenRect();
      // A click that misses (a button off the screen) ends the box as cancelled.
      if (!testing::ClickUntil(button, [dialog] { return !dialog->IsShown(); })) dialog->EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(services.MessageBox(ToCString(row.text), u"Pelmaris", MB_OK | MB_ICONSTOP), IDOK);
    EXPECT_TRUE(screen.Contains(box)) << box.x << "," << box.y << " " << box.width << "x" << box.height;
    EXPECT_TRUE(box.Contains(ok) && screen.Contains(ok)) << ok.x << "," << ok.y << " " << ok.width << "x" << ok.height;
    EXPECT_EQ(area != nullptr, row.scrolls);
    if (row.scrolls) {
      wxString whole = row.text;
      whole.Replace("\r\n", "\n");
      EXPECT_EQ(area_text, whole);
      EXPECT_FALSE(area_editable);
    } else {
      EXPECT_EQ(label, row.text);
    }
  }
  frame->Destroy();
}

TEST(WindowedUiServicesTest, ClipboardRoundTripsTextAndNamedFormat) {
  WindowedUiServices services;
  ASSERT_TRUE(services.SetClipboardText(u"Unit Sales\t266773\r\nÉté"));
  EXPECT_EQ(services.GetClipboardText(), CString(u"Unit Sales\t266773\r\nÉté"));

  const std::string bytes("report\0with zero", 16);
  ASSERT_TRUE(services.SetClipboardData("PELMARIS_CLIPBOARD_FORMAT", bytes));
  EXPECT_EQ(services.GetClipboardData("PELMARIS_CLIPBOARD_FORMAT"), bytes);
  EXPECT_FALSE(services.GetClipboardData("PELMARIS_PALETTE_FORMAT").has_value());

  ASSERT_TRUE(services.SetClipboardHtml("<b>Sales</b>", "Sales"));
  EXPECT_EQ(services.GetClipboardText(), CString(u"Sales"));
}

// With no owner (a fresh session) a clipboard query waits for the X server in a loop that runs
// timers. A timer's use of the clipboard there is refused, and the query keeps the clipboard
// open until its own scope ends.
TEST(WindowedUiServicesTest, ClipboardUseFromATimerInsideAQueryIsRefused) {
  WindowedUiServices services;
  {
    ClipboardGuard guard;
    wxTheClipboard->Clear();
  }
  std::optional<bool> inner_set;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { inner_set = services.SetClipboardText(u"Cost"); });
  timer.StartOnce(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  {
    ClipboardGuard outer;
    ASSERT_TRUE(outer);
    EXPECT_FALSE(wxTheClipboard->IsSupported(wxDF_UNICODETEXT));
    ASSERT_TRUE(inner_set.has_value()) << "the timer ran inside the query's wait";
    EXPECT_FALSE(*inner_set);
    EXPECT_TRUE(wxTheClipboard->IsOpened());
  }
  EXPECT_FALSE(wxTheClipboard->IsOpened());
  EXPECT_EQ(services.GetClipboardText(), CString());
}

TEST(WindowedUiServicesTest, TestModeAnswersFromQueuesAndCallsFromOtherThreadsRunOnTheUiThread) {
  WindowedUiServices services;
  services.SetTestMode(true);
  services.QueueAnswer(IDNO);
  services.QueueFileAnswer(wxString("/tmp/chosen.cubproj"));
  int answer = 0;
  bool done = false;
  std::thread worker([&] {
    answer = services.MessageBox(u"Continue?", u"", MB_YESNO);
    done = true;
  });
  ASSERT_TRUE(testing::PumpUntil([&] { return done; }));
  worker.join();
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(services.MessageBox(u"Saved.", u"", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);

  EXPECT_EQ(services.ChooseFile({true, "Open", "*.cubproj", ""}), wxString("/tmp/chosen.cubproj"));
  EXPECT_FALSE(services.ChooseFile({false, "Save As", "*.cubproj", "Sales.cubproj"}).has_value());
  ASSERT_EQ(services.GetFileRequests().size(), 2u);
  EXPECT_EQ(services.GetFileRequests()[1].default_name, "Sales.cubproj");
  ASSERT_EQ(services.GetMessages().size(), 2u);
  EXPECT_EQ(services.GetMessages()[0].text, CString(u"Continue?"));
}

TEST(WindowedUiServicesTest, BusyCursorNests) {
  WindowedUiServices services;
  services.BeginWaitCursor();
  services.BeginWaitCursor();
  services.EndWaitCursor();
  EXPECT_TRUE(wxIsBusy());
  services.EndWaitCursor();
  EXPECT_FALSE(wxIsBusy());
  services.EndWaitCursor();  // one end too many is harmless
  EXPECT_FALSE(wxIsBusy());
}

}  // namespace
}  // namespace pelmaris::ui

// editor_bench: opens a generated 50,000-line HTML file (about 3 MB; CR LF and LF variants) in
// the HTML editor and measures open to first paint, colouring to the last line, a keystroke
// at the top and at the bottom, Enter near the top (a key delivered to the window, until it has
// painted), and select all + copy as HTML. Peers in the same run: wxStyledTextCtrl (SetText,
// then its HTML lexer over the whole text) and a multi-line wxTextCtrl (SetValue). Targets:
// keystroke and Enter under 16 ms; open within 2x of wxStyledTextCtrl. Needs a display
// (xvfb-run).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include "dashboard/editor/ui/HTMLEditor.h"
#include "platform/core/profile.h"
#include "platform/ui/wx_text.h"

namespace {

double Millis(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Flush(wxWindow* window) {
  window->Update();
  wxTheApp->Yield(true);
}

// Enter where the caret stands, delivered to the window as the toolkit delivers a key (key down,
// then the character): the milliseconds until the window has split the line and painted, and of
// those the key's handling before the paint; -1 when the key did not split the line.
std::pair<double, double> EnterThroughWindow(CHTMLEditor* editor) {
  const int lines = editor->Core().LineCount();
  wxKeyEvent down(wxEVT_KEY_DOWN);
  down.m_keyCode = WXK_RETURN;
  down.SetEventObject(editor);
  wxKeyEvent character(wxEVT_CHAR);
  character.m_keyCode = WXK_RETURN;
  character.m_uniChar = WXK_RETURN;
  character.SetEventObject(editor);
  const double handling = Millis([&] {
    if (!editor->GetEventHandler()->ProcessEvent(down) || down.GetSkipped()) editor->GetEventHandler()->ProcessEvent(character);
  });
  const double total = handling + Millis([&] { Flush(editor); });
  if (editor->Core().LineCount() == lines) return {-1, -1};
  return {total, handling};
}

std::string MakeHtml(const char* line_end) {
  std::string text = "<html><head><title>Report</title></head><body>";
  text += line_end;
  for (int idx = 0; text.size() < 3'000'000 && idx < 49'998; ++idx) {
    text += "<tr><td>[Measures].[Unit Sales] " + std::to_string(10000 + idx) + "</td><td>1.5</td></tr>";
    text += line_end;
  }
  text += "</body></html>";
  return text;
}

void RunVariant(const char* name, const std::string& html) {
  const CString text(html);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "editor_bench", wxPoint(0, 0), wxSize(900, 700));
  frame->Show();
  frame->Raise();
  for (int idx = 0; idx < 20 && !frame->IsShownOnScreen(); ++idx) wxMilliSleep(10), wxTheApp->Yield(true);
  Flush(frame);
  CHTMLEditor* editor = new CHTMLEditor;
  const double open = Millis([&] {
    editor->CreateInDialog(frame, wxRect(0, 0, 880, 660));
    editor->SetInitialText(text);
    Flush(editor);
  });
  CEditorCore& core = editor->Core();
  const double colour_all = Millis([&] {
    core.OnCommand(ID_EDIT_TEXT_END);
    Flush(editor);
  });
  core.MoveAllTo({0, 0});
  Flush(editor);
  const double key_top_logic = Millis([&] { core.OnChar(u'x'); });
  const double key_top = key_top_logic + Millis([&] { Flush(editor); });
  core.OnCommand(ID_EDIT_TEXT_END);
  Flush(editor);
  const double key_bottom = Millis([&] {
    core.OnChar(u'x');
    Flush(editor);
  });
  core.MoveAllTo({5, 10});
  Flush(editor);
  const auto [enter_top, enter_handling] = EnterThroughWindow(editor);
  const int line_count = core.LineCount();
  std::size_t html_bytes = 0;
  const double copy_html = Millis([&] {
    core.SelectAllText();
    html_bytes = core.CopyAsHtml().size();
  });
  frame->Destroy();
  wxTheApp->Yield(true);

  auto* peer_frame = new wxFrame(nullptr, wxID_ANY, "peers", wxPoint(0, 0), wxSize(900, 700));
  peer_frame->Show();
  auto* stc = new wxStyledTextCtrl(peer_frame, wxID_ANY, wxPoint(0, 0), wxSize(880, 330));
  stc->SetLexer(wxSTC_LEX_HTML);
  const wxString wx_text = pelmaris::ui::ToWx(text);
  const double stc_open = Millis([&] {
    stc->SetText(wx_text);
    stc->Colourise(0, -1);
    Flush(stc);
  });
  auto* plain = new wxTextCtrl(peer_frame, wxID_ANY, "", wxPoint(0, 340), wxSize(880, 330), wxTE_MULTILINE);
  const double text_open = Millis([&] {
    plain->SetValue(wx_text);
    Flush(plain);
  });
  peer_frame->Destroy();
  wxTheApp->Yield(true);

  std::printf("%s (%zu lines of text, %zu bytes)\n", name, static_cast<std::size_t>(line_count), html.size());
  std::printf("  open to first paint      %9.1f ms   (wxStyledTextCtrl %0.1f ms, ratio %.2f; wxTextCtrl %.1f ms)\n", open,
              stc_open, open / stc_open, text_open);
  std::printf("  colouring to last line   %9.1f ms\n", colour_all);
  std::printf("  keystroke at the top     %9.2f ms   (target < 16; logic %.2f ms)\n", key_top, key_top_logic);
  std::printf("  keystroke at the bottom  %9.2f ms   (target < 16)\n", key_bottom);
  std::printf("  Enter near the top       %9.2f ms   (target < 16; the key's handling %.2f ms)\n", enter_top,
              enter_handling);
  std::printf("  select all + HTML copy   %9.1f ms   (%zu bytes)\n", copy_html, html_bytes);
}

// One line of 1,000,000 characters: open, scroll to its end, type there (no stall over 100 ms).
void RunLongLine() {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "long line", wxPoint(0, 0), wxSize(900, 700));
  frame->Show();
  wxTheApp->Yield(true);
  CHTMLEditor* editor = new CHTMLEditor;
  const std::u16string line(1'000'000, u'x');
  const double open = Millis([&] {
    editor->CreateInDialog(frame, wxRect(0, 0, 880, 660));
    editor->SetInitialText(CString(line));
    Flush(editor);
  });
  CEditorCore& core = editor->Core();
  const double end = Millis([&] {
    core.OnCommand(ID_EDIT_TEXT_END);
    Flush(editor);
  });
  const double key = Millis([&] {
    core.OnChar(u'y');
    Flush(editor);
  });
  const double home = Millis([&] {
    core.OnCommand(ID_EDIT_TEXT_BEGIN);
    Flush(editor);
  });
  frame->Destroy();
  wxTheApp->Yield(true);
  std::printf("one line of 1,000,000 characters (target: no step over 100 ms)\n");
  std::printf("  open %.1f ms, to its end %.1f ms, keystroke there %.1f ms, back to the start %.1f ms\n", open, end, key,
              home);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "editor_bench needs a display (run it under xvfb-run)\n");
    return 1;
  }
  pelmaris::core::SetProfileName(u"Pelmaris Dashboard");
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
  RunVariant("warm-up (discard)", MakeHtml("\r\n").substr(0, 300000));
  RunVariant("CR LF", MakeHtml("\r\n"));
  RunVariant("LF", MakeHtml("\n"));
  RunLongLine();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}

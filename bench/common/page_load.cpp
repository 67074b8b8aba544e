#include "bench/common/page_load.h"

#include <cstdlib>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "bench/common/bench_support.h"
#include "browser/views/ui/BrowserPages.h"
#include "platform/ui/html_pane.h"
#include "platform/ui/wx_text.h"

namespace pelmaris::bench {

double PageLoadMilliseconds(int argc, char** argv, const CString& page, int runs, int give_up_ms) {
  if (!std::getenv("DISPLAY")) return -1;
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return -1;
  RegisterBrowserPages();
  auto* frame = new wxFrame(nullptr, wxID_ANY, "page load", wxDefaultPosition, wxSize(1000, 800));
  auto* pane = new pelmaris::ui::HtmlPane(frame, wxID_ANY, kBrowserProgram);
  frame->Show();
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  bool loaded = false;
  pane->SetLoadedHandler([&] {
    loaded = true;
    loop.Exit();
  });
  wxTimer give_up;
  give_up.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
  auto load = [&](const wxString& html) {
    loaded = false;
    give_up.StartOnce(give_up_ms);
    pane->SetPage(html);
    loop.Run();
    give_up.Stop();
  };
  load("<html><body>start</body></html>");
  const wxString html = pelmaris::ui::ToWx(page);
  const double best = BestOf(runs, [&] { load(html); });
  frame->Destroy();
  return loaded ? best : -1;
}

}  // namespace pelmaris::bench

#include "bench/common/page_load.h"

#include <cstdlib>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "bench/common/bench_support.h"
#include "browser/views/ui/BrowserPages.h"
#include "platform/ui/html_pane.h"

namespace pelmaris::bench {

double PageLoadMilliseconds(int argc, char** argv, const std::string& page, int runs, int give_up_ms, double* set_ms) {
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
  double best_set = -1;
  auto load = [&](const std::string& html) {
    loaded = false;
    give_up.StartOnce(give_up_ms);
    const auto start = Clock::now();
    pane->SetPageUtf8(html);
    const double set = MillisecondsSince(start);
    if (best_set < 0 || set < best_set) best_set = set;
    loop.Run();
    give_up.Stop();
  };
  load("<html><body>start</body></html>");
  best_set = -1;
  const double best = BestOf(runs, [&] { load(page); });
  if (set_ms) *set_ms = best_set;
  frame->Destroy();
  return loaded ? best : -1;
}

}  // namespace pelmaris::bench

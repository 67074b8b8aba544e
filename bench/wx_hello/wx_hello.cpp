// The smallest windowed program of our kind: a frame holding a web view on a one-line page.
// With PELMARIS_STARTUP_PROBE=1 it prints the milliseconds until the frame is shown and the
// page has loaded, then quits, as the programs do.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/webview.h>

#include "platform/ui/startup_probe.h"

namespace {

// Only a base address for the page given in full; nothing is fetched from it.
const char kPageUrl[] = "http://localhost/hello.htm";

class HelloApp : public wxApp {
 public:
  bool OnInit() override {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "wx_hello", wxDefaultPosition, wxSize(800, 600));
    auto* web_view = wxWebView::New(frame, wxID_ANY);
    // The view's first blank page may finish too; only our page counts.
    web_view->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent& event) {
      if (event.GetURL() == kPageUrl) probe_.MarkLoaded();
    });
    frame->Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
      if (event.IsShown()) probe_.MarkShown();
      event.Skip();
    });
    web_view->SetPage("<html><body><p>Hello.</p></body></html>", kPageUrl);
    frame->Show();
    return true;
  }

 private:
  pelmaris::ui::StartupProbe probe_;
};

}  // namespace

wxIMPLEMENT_APP(HelloApp);

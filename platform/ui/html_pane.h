#pragma once
// A pane showing HTML in WebKit: embedded pages come from the res scheme, and every link the
// user follows (or a page opens in a new window) is first offered to the owner, which may
// handle it and so cancel the navigation.
// An element's tooltip closes when the pane shows another page.
#include <functional>
#include <optional>
#include <string>

#include <wx/panel.h>
#include <wx/webview.h>

#include "platform/ui/url_parts.h"

namespace pelmaris::ui {

struct NavigationRequest {
  wxString url;
  UrlParts parts;
  bool new_window = false;
};

class HtmlPane : public wxPanel {
 public:
  // Returns true when the owner handled the link: the navigation is cancelled.
  using NavigationHandler = std::function<bool(const NavigationRequest&)>;

  // program: the host of this program's res URLs ("tarnwick").
  HtmlPane(wxWindow* parent, wxWindowID id, const wxString& program);

  void SetNavigationHandler(NavigationHandler handler) { navigation_handler_ = std::move(handler); }
  // Called after each page has finished loading.
  void SetLoadedHandler(std::function<void()> handler) { loaded_handler_ = std::move(handler); }

  // "res://<program>/<name>".
  wxString ResUrl(const wxString& name) const;
  void LoadResource(const wxString& name);
  void LoadUrl(const wxString& url);
  // The whole page at once; relative links resolve against res://<program>/.
  void SetPage(const wxString& html);
  // The same for a page already in UTF-8, as WebKit takes it: a page of many megabytes is not
  // converted again on the window's thread.
  void SetPageUtf8(std::string html);

  bool IsLoading() const { return loading_; }
  wxString GetCurrentUrl() const;
  // The script's result as text; nothing when it failed.
  std::optional<wxString> RunScript(const wxString& javascript);

  wxWebView* GetWebView() const { return web_view_; }

 private:
  void OnNavigating(wxWebViewEvent& event);
  void OnNewWindow(wxWebViewEvent& event);
  void OnCommitted(wxWebViewEvent& event);
  void OnLoaded(wxWebViewEvent& event);
  void OnError(wxWebViewEvent& event);
  bool OfferToOwner(const wxString& url, bool new_window);

  struct PageRequest {
    wxString url;
    std::optional<std::string> html;  // set: the page itself in UTF-8, url its base
  };
  void Request(PageRequest request);
  void Send(const PageRequest& request);
  void SendWaiting();

  wxString program_;
  wxWebView* web_view_ = nullptr;
  NavigationHandler navigation_handler_;
  std::function<void()> loaded_handler_;
  // The load WebKit was given and has not asked about yet. A newer one waits in waiting_ until
  // it asks: WebKit may drop a load replaced before it asked, and two unasked loads of one
  // address (a page set twice) could not be told apart.
  std::optional<wxString> sent_;
  std::optional<PageRequest> waiting_;
  wxString target_url_;  // the page whose load ends IsLoading
  // WebKit has asked about the target's navigation: events before are of the loads it replaced.
  bool asked_ = false;
  // WebKit reports the commit and finish of a replaced load under the address of its
  // successor; only a finish after the target's own commit is the target's.
  bool committed_ = false;
  bool loading_ = false;
};

}  // namespace pelmaris::ui

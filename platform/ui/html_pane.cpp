#include "platform/ui/html_pane.h"

#include <mutex>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <wx/sizer.h>

#include "platform/core/percent_encoding.h"
#include "platform/ui/guarded_call.h"
#include "platform/ui/res_scheme.h"

namespace pelmaris::ui {
namespace {

wxString WithoutFragment(const wxString& url) { return url.BeforeFirst('#'); }

// The address as WebKit writes it in its events ("a/../b c" becomes "b%20c", a letter outside
// ASCII its UTF-8 bytes escaped), so that a load of ours is known again by its address. WebKit's
// request object reads bytes as Latin-1: those outside ASCII are escaped first.
wxString AsWebKitWritesIt(const wxString& url) {
  const std::string ascii = core::PercentEncodeNonAscii(CString(url.utf8_string())).ToUtf8();
  WebKitURIRequest* request = webkit_uri_request_new(ascii.c_str());
  const wxString written = wxString::FromUTF8(webkit_uri_request_get_uri(request));
  g_object_unref(request);
  return written;
}

// Closes the tooltip of an element of the old page (a title shown under the pointer), which
// would otherwise stay over the new page until the pointer moves; the web view turns
// tooltips on again for the next element with a title.
void CloseToolTip(wxWebView& web_view) {
  auto* widget = static_cast<GtkWidget*>(web_view.GetNativeBackend());
  if (!widget || !gtk_widget_get_has_tooltip(widget)) return;
  gtk_widget_set_has_tooltip(widget, FALSE);
  gtk_widget_trigger_tooltip_query(widget);
}

// Pages and pictures are rewritten under the same names (a dashboard's render, a chart's
// export): a cached copy would show the previous one. The model belongs to the web engine's
// context, which all panes of the process share, so it is set once.
void KeepNoCachedCopies(wxWebView& web_view) {
  static std::once_flag once;
  std::call_once(once, [&web_view] {
    auto* view = static_cast<WebKitWebView*>(web_view.GetNativeBackend());
    webkit_web_context_set_cache_model(webkit_web_view_get_context(view), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  });
}

}  // namespace

HtmlPane::HtmlPane(wxWindow* parent, wxWindowID id, const wxString& program)
    : wxPanel(parent, id), program_(program.Lower()) {
  RegisterResScheme();
  web_view_ = wxWebView::New(this, wxID_ANY, wxWebViewDefaultURLStr);
  web_view_->EnableContextMenu(false);
  KeepNoCachedCopies(*web_view_);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(web_view_, 1, wxEXPAND);
  SetSizer(sizer);
  web_view_->Bind(wxEVT_WEBVIEW_NAVIGATING, &HtmlPane::OnNavigating, this);
  web_view_->Bind(wxEVT_WEBVIEW_NEWWINDOW, &HtmlPane::OnNewWindow, this);
  web_view_->Bind(wxEVT_WEBVIEW_NAVIGATED, &HtmlPane::OnCommitted, this);
  web_view_->Bind(wxEVT_WEBVIEW_LOADED, &HtmlPane::OnLoaded, this);
  web_view_->Bind(wxEVT_WEBVIEW_ERROR, &HtmlPane::OnError, this);
}

wxString HtmlPane::ResUrl(const wxString& name) const { return "res://" + program_ + "/" + name; }

void HtmlPane::LoadResource(const wxString& name) { LoadUrl(ResUrl(name)); }

void HtmlPane::Request(PageRequest request) {
  CloseToolTip(*web_view_);
  request.url = AsWebKitWritesIt(request.url);
  target_url_ = request.url;
  asked_ = false;
  committed_ = false;
  if (sent_) {
    waiting_ = std::move(request);
    loading_ = true;
    return;
  }
  waiting_.reset();
  Send(request);
}

void HtmlPane::Send(const PageRequest& request) {
  // WebKit can drop HTML set while a page is still on its way and show an empty document that
  // reports as loaded; the load replaced is stopped first. Stopped, it reports its end before
  // WebKit asks about the new one.
  if (loading_) web_view_->Stop();
  loading_ = true;
  sent_ = request.url;
  if (request.html) {
    auto* view = static_cast<WebKitWebView*>(web_view_->GetNativeBackend());
    webkit_web_view_load_html(view, request.html->c_str(), request.url.utf8_str());
  } else {
    web_view_->LoadURL(request.url);
  }
}

void HtmlPane::SendWaiting() {
  if (sent_ || !waiting_) return;
  const PageRequest request = std::move(*waiting_);
  waiting_.reset();
  Send(request);
}

void HtmlPane::LoadUrl(const wxString& url) { Request({url, std::nullopt}); }

void HtmlPane::SetPage(const wxString& html) { SetPageUtf8(html.utf8_string()); }

void HtmlPane::SetPageUtf8(std::string html) { Request({ResUrl(""), std::move(html)}); }

wxString HtmlPane::GetCurrentUrl() const { return web_view_->GetCurrentURL(); }

std::optional<wxString> HtmlPane::RunScript(const wxString& javascript) {
  wxString result;
  if (!web_view_->RunScript(javascript, &result)) return std::nullopt;
  return result;
}

bool HtmlPane::OfferToOwner(const wxString& url, bool new_window) {
  if (!navigation_handler_) return false;
  NavigationRequest request{url, SplitUrl(url.utf8_str().data()), new_window};
  bool handled = false;
  RunGuarded([&] { handled = navigation_handler_(request); });
  return handled;
}

void HtmlPane::OnNavigating(wxWebViewEvent& event) {
  const wxString url = event.GetURL();
  if (sent_ && url == *sent_) {
    sent_.reset();
    if (!waiting_) {
      asked_ = true;
      return;
    }
    // Replaced before it was asked about: the newest load goes in its place, once WebKit has
    // left this handler.
    event.Veto();
    CallAfter(&HtmlPane::SendWaiting);
    return;
  }
  // The blank page the view starts with may still be on its way; it is nobody's link.
  if (url == wxWebViewDefaultURLStr) return;
  if (OfferToOwner(url, false)) {
    event.Veto();
    return;
  }
  // A jump within the page loads nothing.
  if (url.Contains("#") && WithoutFragment(url) == WithoutFragment(GetCurrentUrl())) return;
  target_url_ = url;
  asked_ = true;
  committed_ = false;
  loading_ = true;
}

void HtmlPane::OnNewWindow(wxWebViewEvent& event) {
  const wxString url = event.GetURL();
  // No second window: a link the owner does not handle opens here.
  if (!OfferToOwner(url, true)) CallAfter([this, url] { LoadUrl(url); });
}

void HtmlPane::OnCommitted(wxWebViewEvent& event) {
  if (!asked_ || event.GetURL() != target_url_) return;
  // The event names the newest address asked for, also for a load asked for before it (the
  // view's first blank page): the page committed is the one whose document the view now holds.
  // (A request's address carries no fragment.)
  auto* view = static_cast<WebKitWebView*>(web_view_->GetNativeBackend());
  WebKitWebResource* page = webkit_web_view_get_main_resource(view);
  if (!page) return;
  if (WithoutFragment(wxString::FromUTF8(webkit_web_resource_get_uri(page))) == WithoutFragment(target_url_)) {
    committed_ = true;
  }
}

void HtmlPane::OnLoaded(wxWebViewEvent& event) {
  if (!loading_ || !committed_ || event.GetURL() != target_url_) return;
  loading_ = false;
  if (loaded_handler_) RunGuarded(loaded_handler_);
}

void HtmlPane::OnError(wxWebViewEvent& event) {
  event.Skip();
  // The end of a load the target replaced, also under the same address (a page set twice).
  if (!asked_) return;
  // A replaced load is cancelled; its finish follows and is not the target's, even when it
  // had committed.
  if (event.GetInt() == wxWEBVIEW_NAV_ERR_USER_CANCELLED) {
    committed_ = false;
    return;
  }
  if (event.GetURL() == target_url_) loading_ = false;
}

}  // namespace pelmaris::ui

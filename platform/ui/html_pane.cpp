#include "platform/ui/html_pane.h"

#include <wx/sizer.h>

#include "platform/ui/guarded_call.h"
#include "platform/ui/res_scheme.h"

namespace pelmaris::ui {

HtmlPane::HtmlPane(wxWindow* parent, wxWindowID id, const wxString& program)
    : wxPanel(parent, id), program_(program.Lower()) {
  RegisterResScheme();
  web_view_ = wxWebView::New(this, wxID_ANY, wxWebViewDefaultURLStr);
  web_view_->EnableContextMenu(false);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(web_view_, 1, wxEXPAND);
  SetSizer(sizer);
  web_view_->Bind(wxEVT_WEBVIEW_NAVIGATING, &HtmlPane::OnNavigating, this);
  web_view_->Bind(wxEVT_WEBVIEW_NEWWINDOW, &HtmlPane::OnNewWindow, this);
  web_view_->Bind(wxEVT_WEBVIEW_LOADED, &HtmlPane::OnLoaded, this);
  web_view_->Bind(wxEVT_WEBVIEW_ERROR, &HtmlPane::OnError, this);
}

wxString HtmlPane::ResUrl(const wxString& name) const { return "res://" + program_ + "/" + name; }

void HtmlPane::LoadResource(const wxString& name) { LoadUrl(ResUrl(name)); }

void HtmlPane::LoadUrl(const wxString& url) {
  pending_url_ = url;
  target_url_ = url;
  loading_ = true;
  web_view_->LoadURL(url);
}

void HtmlPane::SetPage(const wxString& html) {
  pending_url_ = ResUrl("");
  target_url_ = pending_url_;
  loading_ = true;
  web_view_->SetPage(html, pending_url_);
}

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
  // The blank page the view starts with may still be on its way; it is nobody's link.
  if (url == wxWebViewDefaultURLStr) return;
  if (!pending_url_.empty() && url == pending_url_) {
    pending_url_.clear();
    return;
  }
  if (OfferToOwner(url, false)) {
    event.Veto();
    return;
  }
  target_url_ = url;
  loading_ = true;
}

void HtmlPane::OnNewWindow(wxWebViewEvent& event) {
  const wxString url = event.GetURL();
  // No second window: a link the owner does not handle opens here.
  if (!OfferToOwner(url, true)) CallAfter([this, url] { LoadUrl(url); });
}

void HtmlPane::OnLoaded(wxWebViewEvent& event) {
  // An earlier load (the first blank page) may finish after a newer one started.
  if (event.GetURL() != target_url_) return;
  loading_ = false;
  if (loaded_handler_) RunGuarded(loaded_handler_);
}

void HtmlPane::OnError(wxWebViewEvent& event) {
  // A cancelled navigation reports an error too; it only ends the load.
  if (event.GetURL() == target_url_) loading_ = false;
  event.Skip();
}

}  // namespace pelmaris::ui

#include "platform/ui/explorer1.h"

#include <string_view>

#include <wx/sizer.h>
#include <wx/webview.h>

#include "platform/core/percent_encoding.h"
#include "platform/ui/wx_text.h"

namespace pelmaris::ui {
namespace {

// text as a JavaScript string literal.
wxString ScriptLiteral(const CString& text) {
  wxString literal = "\"";
  for (const char16_t unit : std::u16string_view(text.GetString(), text.GetLength())) {
    if (unit == u'"' || unit == u'\\') {
      literal += '\\';
      literal += static_cast<wchar_t>(unit);
    } else if (unit < 0x20 || unit == 0x2028 || unit == 0x2029 || unit >= 0xD800) {
      literal += wxString::Format("\\u%04x", static_cast<unsigned>(unit));
    } else {
      literal += static_cast<wchar_t>(unit);
    }
  }
  return literal + "\"";
}

}  // namespace

CString CExplorer1Document::GetBodyHtml() const {
  const std::optional<wxString> html = m_pane.RunScript("document.body ? document.body.innerHTML : ''");
  return html ? CString(html->utf8_string()) : CString();
}

bool CExplorer1Document::SetBodyHtml(const CString& html) {
  return m_pane.RunScript("document.body.innerHTML = " + ScriptLiteral(html) + "; 'ok'").has_value();
}

CExplorer1::CExplorer1(wxWindow* parent, wxWindowID id, const wxSize& size, const wxString& program)
    : wxPanel(parent, id, wxDefaultPosition, size) {
  m_pane = new HtmlPane(this, wxID_ANY, program);
  m_pane->SetLoadedHandler([this] { m_bLoaded = true; });
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pane, 1, wxEXPAND);
  SetSizer(sizer);
  SetMinSize(size);
}

void CExplorer1::Navigate(const CString& url_or_path) {
  const bool is_url = url_or_path.Find(u"://") > 0 || url_or_path.Left(6) == u"about:";
  const wxString url = ToWx(is_url ? url_or_path : core::FileUrlFromPath(url_or_path));
  m_bLoaded = false;
  if (url == m_pane->GetCurrentUrl() && !m_pane->IsLoading()) {
    m_pane->GetWebView()->Reload(wxWEBVIEW_RELOAD_NO_CACHE);
    return;
  }
  m_pane->LoadUrl(url);
}

std::optional<CExplorer1Document> CExplorer1::GetDocument() const {
  if (!m_bLoaded) return std::nullopt;
  return CExplorer1Document(*m_pane);
}

}  // namespace pelmaris::ui

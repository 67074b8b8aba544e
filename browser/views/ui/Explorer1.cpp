#include "browser/views/ui/Explorer1.h"

#include "platform/ui/wx_text.h"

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

bool CExplorer1::Create(wxWindow* parent, const wxRect& rect, int id) {
  m_pPane = new pelmaris::ui::HtmlPane(parent, id, "brisova");
  m_pPane->SetSize(rect);
  m_pPane->SetLoadedHandler([this] { m_bLoaded = true; });
  return true;
}

void CExplorer1::Navigate(const CString& url) {
  m_bLoaded = false;
  m_pPane->LoadUrl(pelmaris::ui::ToWx(url));
}

std::optional<CExplorer1Document> CExplorer1::GetDocument() const {
  if (!m_pPane || !m_bLoaded) return std::nullopt;
  return CExplorer1Document(*m_pPane);
}

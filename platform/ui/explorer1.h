#pragma once
// The web browser control as the programs use it: a child window that navigates to a URL or a
// file path, tells whether the page has loaded, and reads or replaces the loaded page's body.
#include <optional>

#include <wx/panel.h>

#include "platform/core/cstring.h"
#include "platform/ui/html_pane.h"

namespace pelmaris::ui {

// A handle to the loaded page.
class CExplorer1Document {
 public:
  explicit CExplorer1Document(HtmlPane& pane) : m_pane(pane) {}
  // Empty when the script could not run.
  CString GetBodyHtml() const;
  bool SetBodyHtml(const CString& html);

 private:
  HtmlPane& m_pane;
};

class CExplorer1 : public wxPanel {
 public:
  static constexpr long READYSTATE_LOADING = 1;
  static constexpr long READYSTATE_COMPLETE = 4;

  // program: the host of the program's res URLs ("brisova").
  CExplorer1(wxWindow* parent, wxWindowID id, const wxSize& size, const wxString& program);

  // A path becomes a file URL; a URL ("about:blank", "file://...", "res://...") is loaded as it
  // is. The same page again is reloaded past the cache (owners rewrite it under the same name).
  void Navigate(const CString& url_or_path);
  // 4 once the current page has finished loading, else 1.
  long GetReadyState() const { return m_bLoaded ? READYSTATE_COMPLETE : READYSTATE_LOADING; }
  // Nothing before a page has loaded.
  std::optional<CExplorer1Document> GetDocument() const;
  HtmlPane& GetPane() { return *m_pane; }

 private:
  HtmlPane* m_pane;
  bool m_bLoaded = false;
};

}  // namespace pelmaris::ui

#pragma once
// The web-browser control of the dependency dialogs: shows a page by URL or by file path.
#include <wx/panel.h>

#include "platform/core/cstring.h"
#include "platform/ui/html_pane.h"

class CExplorer1 : public wxPanel {
 public:
  CExplorer1(wxWindow* parent, wxWindowID id, const wxSize& size);

  // A path becomes a file URL; a URL ("about:blank", "file://...") is loaded as it is. The
  // same page again is reloaded past the cache (the dialogs rewrite it under the same name).
  void Navigate(const CString& url_or_path);
  pelmaris::ui::HtmlPane& GetPane() { return *m_pane; }

 private:
  pelmaris::ui::HtmlPane* m_pane;
};

// "file://" and the path with each name between "/" percent-encoded.
CString FileUrlFromPath(const CString& path);

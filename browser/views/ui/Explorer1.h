#pragma once
// The web browser control as the programs script it: create, navigate, ask whether the page
// has loaded, and read or replace the loaded page's body.
#include <memory>
#include <optional>

#include <wx/gdicmn.h>

#include "platform/core/cstring.h"
#include "platform/ui/html_pane.h"

class CExplorer1;

// A handle to the loaded page.
class CExplorer1Document {
 public:
  explicit CExplorer1Document(pelmaris::ui::HtmlPane& pane) : m_pane(pane) {}
  // Empty when the script could not run.
  CString GetBodyHtml() const;
  bool SetBodyHtml(const CString& html);

 private:
  pelmaris::ui::HtmlPane& m_pane;
};

class CExplorer1 {
 public:
  static constexpr long READYSTATE_LOADING = 1;
  static constexpr long READYSTATE_COMPLETE = 4;

  bool Create(wxWindow* parent, const wxRect& rect, int id);
  void Navigate(const CString& url);
  // 4 once the current page has finished loading, else 1.
  long GetReadyState() const { return m_bLoaded ? READYSTATE_COMPLETE : READYSTATE_LOADING; }
  // Nothing before a page has loaded.
  std::optional<CExplorer1Document> GetDocument() const;
  pelmaris::ui::HtmlPane* GetPane() const { return m_pPane; }

 private:
  pelmaris::ui::HtmlPane* m_pPane = nullptr;
  bool m_bLoaded = false;
};

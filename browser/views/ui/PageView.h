#pragma once
// A browser pane that shows one generated page and answers its links: the field list and the
// pivot grid.
#include "browser/document/PelmarisReaderDoc.h"
#include "platform/ui/html_pane.h"
#include "platform/ui/view.h"

class CPageView : public pelmaris::ui::CView {
 public:
  ~CPageView() override;

  pelmaris::ui::HtmlPane& GetPane() const { return *m_pPane; }

 protected:
  CPageView(wxWindow* parent, CPelmarisReaderDoc* doc, const char* class_name);
  // True when the link was this view's: the pane then loads nothing.
  virtual bool OnNavigate(const pelmaris::ui::NavigationRequest& request) = 0;

  CPelmarisReaderDoc& m_doc;
  pelmaris::ui::HtmlPane* m_pPane;
};

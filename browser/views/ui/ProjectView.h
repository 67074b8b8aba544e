#pragma once
// The field list: measures and dimensions with the links that lay them on the axes or set
// filters; rewritten whole on every update.
#include "browser/document/PelmarisReaderDoc.h"
#include "platform/ui/html_pane.h"
#include "platform/ui/view.h"

class CProjectView : public pelmaris::ui::CView {
 public:
  CProjectView(wxWindow* parent, CPelmarisReaderDoc* doc);
  ~CProjectView() override;

  void OnUpdate(CCmdTarget* sender, LPARAM hint, void* hint_object) override;
  pelmaris::ui::HtmlPane& GetPane() const { return *m_pPane; }

 private:
  bool OnNavigate(const pelmaris::ui::NavigationRequest& request);

  CPelmarisReaderDoc& m_doc;
  pelmaris::ui::HtmlPane* m_pPane;
};

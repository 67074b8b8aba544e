#pragma once
// The pivot grid pane: the current state as one HTML table, rewritten whole on every update;
// its links change the state.
#include "browser/document/PelmarisReaderDoc.h"
#include "platform/ui/html_pane.h"
#include "platform/ui/view.h"

class CTableView : public pelmaris::ui::CView {
 public:
  CTableView(wxWindow* parent, CPelmarisReaderDoc* doc);
  ~CTableView() override;

  void OnUpdate(CCmdTarget* sender, LPARAM hint, void* hint_object) override;
  pelmaris::ui::HtmlPane& GetPane() const { return *m_pPane; }

 private:
  bool OnNavigate(const pelmaris::ui::NavigationRequest& request);

  CPelmarisReaderDoc& m_doc;
  pelmaris::ui::HtmlPane* m_pPane;
};

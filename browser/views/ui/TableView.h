#pragma once
// The pivot grid pane: the current state as one HTML table, rewritten whole on every update;
// its links change the state.
#include "browser/views/ui/PageView.h"

class CTableView : public CPageView {
 public:
  CTableView(wxWindow* parent, CPelmarisReaderDoc* doc);

  void OnUpdate(CCmdTarget* sender, LPARAM hint, void* hint_object) override;

 private:
  bool OnNavigate(const pelmaris::ui::NavigationRequest& request) override;
};

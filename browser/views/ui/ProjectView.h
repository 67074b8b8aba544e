#pragma once
// The field list: measures and dimensions with the links that lay them on the axes or set
// filters; rewritten whole on every update.
#include "browser/views/ui/PageView.h"

class CProjectView : public CPageView {
 public:
  CProjectView(wxWindow* parent, CPelmarisReaderDoc* doc);

  void OnUpdate(CCmdTarget* sender, LPARAM hint, void* hint_object) override;

 private:
  bool OnNavigate(const pelmaris::ui::NavigationRequest& request) override;
};

#pragma once
// The pivot grid pane: the current state as one HTML table, rewritten whole on every update;
// its links change the state.
#include "browser/views/ui/PageView.h"

class CTableView : public CPageView {
 public:
  CTableView(wxWindow* parent, CPelmarisReaderDoc* doc);
  ~CTableView() override;

  void OnUpdate(CCmdTarget* sender, LPARAM hint, void* hint_object) override;

  // The number of the newest page set, which is its title.
  int GetPageNumber() const { return m_nPageNumber; }

 private:
  bool OnNavigate(const pelmaris::ui::NavigationRequest& request) override;
  void ShowPage(const CString& body);
  void CheckShownPage();

  int m_nPageNumber = 0;
  CString m_strNewestBody;
  int m_nPageSetAgain = 0;  // the newest page set once more: it is not set a third time
};

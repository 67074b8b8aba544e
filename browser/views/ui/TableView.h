#pragma once
// The pivot grid pane: the current state as one HTML table, rewritten whole on every update;
// its links change the state.
#include <string>

#include <wx/timer.h>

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
  void SetNewestPage(std::string body);
  void ShowPage(const std::string& body);
  void CheckShownPage();

  int m_nPageNumber = 0;
  std::string m_strNewestBody;  // UTF-8, as WebKit takes it
  int m_nPageSetAgain = 0;  // the newest page set once more: it is not set a third time
  int m_nPageOpenCount = 0;  // the document's open count when the newest page was set
  static constexpr int kUntitledChecks = 20;  // 2 s for WebKit to name a loaded page's title
  int m_nUntitledChecks = 0;
  wxTimer m_titleTimer;
};

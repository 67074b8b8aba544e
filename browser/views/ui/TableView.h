#pragma once
// The pivot grid pane: the current state as one HTML table, rewritten whole on every update;
// its links change the state.
#include <string>

#include <wx/panel.h>
#include <wx/timer.h>

#include "browser/views/ui/PageView.h"
#include "browser/views/ui/WaitDlg.h"

class CTableView : public CPageView {
 public:
  CTableView(wxWindow* parent, CPelmarisReaderDoc* doc);
  ~CTableView() override;

  void OnUpdate(CCmdTarget* sender, LPARAM hint, void* hint_object) override;

  // The number of the newest page set, which is its title.
  int GetPageNumber() const { return m_nPageNumber; }
  // Whether "Please wait..." stands over the table while its page loads.
  bool IsLoadWaitShown() const { return m_pLoadWait != nullptr && m_pLoadWait->IsShown(); }
  // Whether a white panel hides a table put away that WebKit still shows.
  bool IsCovered() const;

 private:
  // The pane has loaded the newest page.
  class NewestPageLoaded final : public Waitable {
   public:
    explicit NewestPageLoaded(const CTableView& view) : view_(view) {}
    bool WaitFor(std::chrono::milliseconds) override { return view_.ShowsNewestPage(); }

   private:
    const CTableView& view_;
  };

  bool OnNavigate(const pelmaris::ui::NavigationRequest& request) override;
  void RefreshTable();
  // The table shown is no longer the one asked for: a blank page takes its place at once
  // (its load, if still running, ends with it).
  void PutAwayPage();
  void SetNewestPage(std::string body);
  void ShowPage(const std::string& body);
  void CheckShownPage();
  void RevealOnceReplaced();
  bool ShowsNewestPage() const;
  void ShowLoadWait();
  void HideLoadWait();

  int m_nPageNumber = 0;
  std::string m_strNewestBody;  // UTF-8, as WebKit takes it
  std::size_t m_nNewestLength = 0;  // of the newest page's body, also once it was put away
  CString m_strPageMdx;  // the query of the newest page; empty for a blank one
  int m_nPageSetAgain = 0;  // the newest page set once more: it is not set a third time
  int m_nPageOpenCount = 0;  // the document's open count when the newest page was set
  static constexpr int kUntitledChecks = 20;  // 2 s for WebKit to name a loaded page's title
  int m_nUntitledChecks = 0;
  wxTimer m_titleTimer;
  NewestPageLoaded m_pageLoaded{*this};
  wxTimer m_loadWaitTimer;  // a page that takes longer than a query may loads under the wait dialog
  CWaitDlg* m_pLoadWait = nullptr;  // made when first needed, owned by the frame
  wxPanel* m_pCover = nullptr;  // over the web view while it may show a table put away
  int m_nPutAwayPage = 0;  // the blank page set when that table was put away
  wxTimer m_revealTimer;  // until WebKit has given it up
  static constexpr int kRevealMilliseconds = 50;
};

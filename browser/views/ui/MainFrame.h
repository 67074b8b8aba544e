#pragma once
// The browser's only top-level window: the ribbon above the result area (grid, pie or bar)
// and the field list on the right, which keeps its width when the window is resized.
#include <vector>

#include <wx/timer.h>

#include "browser/document/PelmarisReaderDoc.h"
#include "browser/views/ui/ProjectView.h"
#include "browser/views/ui/ResultViews.h"
#include "platform/ui/frame_wnd_ex.h"
#include "platform/ui/kept_pane_splitter.h"
#include "platform/ui/ribbon_bar.h"
#include "platform/ui/ribbon_button_recent.h"
#include "platform/ui/startup_probe.h"

class CMainFrame : public pelmaris::ui::CFrameWndEx {
 public:
  static constexpr int kFieldListWidth = 250;

  explicit CMainFrame(CPelmarisReaderDoc& doc);
  ~CMainFrame() override;

  // Shows the result view of the view type and hides the others; an unknown type changes nothing.
  void ShowView(int view_type);
  void SetFavoritesButtonText(const CString& text);
  void SetFilterButtonText(const CString& text);
  // Shows the message over this window once the window manager has shown it (it activates
  // the window), or a moment after it was shown where nothing activates it.
  void TellWhenShown(const CString& text);

  void InitialUpdateFrame(bool make_visible = true) override;
  bool OnCloseFrame() override;

  pelmaris::ui::CMFCRibbonBar1& GetRibbon() const { return *m_wndRibbonBar; }
  pelmaris::ui::HideableSplitter& GetSplitter() const { return *m_wndSplitter; }
  CProjectView& GetProjectView() const { return *m_pProjectView; }
  wxWindow* GetResultView(int view_type) const;
  int GetShownViewType() const { return m_nShownViewType; }

 private:
  void OnCreateClient();
  void BuildRibbon();
  void BuildFavoritesMenu(wxMenu& menu);
  void CyclePane();
  void OnExportToDashboard();
  void OnDropFiles(wxDropFilesEvent& event);
  void TellPending();

  CPelmarisReaderDoc& m_doc;
  pelmaris::ui::CMFCRibbonBar1* m_wndRibbonBar = nullptr;
  pelmaris::ui::CMFCRibbonButtonRecent m_btnRecent;
  pelmaris::ui::KeptPaneSplitter* m_wndSplitter = nullptr;
  wxWindow* m_pResultArea = nullptr;
  std::vector<ResultView> m_resultViews;
  CProjectView* m_pProjectView = nullptr;
  int m_nShownViewType = 0;
  pelmaris::ui::StartupProbe m_probe;
  std::vector<CString> m_PendingMessages;
  wxTimer m_TellTimer;
};

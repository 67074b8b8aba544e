#pragma once
// The designer's only top-level window: the ribbon above two splitters (the project column on
// the left; the diagram above the contents pane on the right). It keeps its placement and the
// splitter sizes in the profile and owns the query-selection commands.
#include "designer/model/TarnwickDoc.h"
#include "designer/shell/ui/ContentsView.h"
#include "designer/shell/ui/MySplitterWndEx.h"
#include "designer/shell/ui/ProjectView.h"
#include "designer/shell/ui/TableView.h"
#include "platform/ui/frame_wnd_ex.h"
#include "platform/ui/ribbon_bar.h"
#include "platform/ui/ribbon_button_recent.h"
#include "platform/ui/startup_probe.h"

class CMainFrame : public pelmaris::ui::CFrameWndEx {
 public:
  // Pane kinds of ActivatePane.
  static constexpr int kTreePane = 1;
  static constexpr int kDiagramPane = 2;
  static constexpr int kContentsPane = 3;
  // The ribbon tells buttons apart by id: Recent Projects has its own beside Open's.
  static constexpr int kRecentButton = 33138;
  // The Queries button opens its menu; it carries the menu's number rather than the
  // current-query command the other drop-down has.
  static constexpr int kQueriesButton = 33137;

  explicit CMainFrame(CTarnwickDoc& doc);
  ~CMainFrame() override;

  void ActivatePane(int kind);
  void ShowContentsPane() { ShowInnerPane(false); }
  void HideContentsPane() { m_wndInnerSplitter->HideBottomPane(); }
  void ShowDiagramPane() { ShowInnerPane(true); }
  void HideDiagramPane() { m_wndInnerSplitter->HideTopPane(); }
  void UpdateCurrentQueryButton();

  void InitialUpdateFrame(bool make_visible = true) override;
  bool OnCloseFrame() override;

  bool IsContentsEnabled() const { return m_bContentsEnabled; }
  pelmaris::ui::CMFCRibbonBar1& GetRibbon() const { return *m_wndRibbonBar; }
  CMySplitterWndEx& GetOuterSplitter() const { return *m_wndSplitter; }
  CMySplitterWndEx& GetInnerSplitter() const { return *m_wndInnerSplitter; }
  CProjectView& GetProjectView() const { return *m_pProjectView; }
  CTableView& GetTableView() const { return *m_pTableView; }
  CContentsView& GetContentsView() const { return *m_pContentsView; }

 private:
  void OnCreateClient();
  void OnSize(wxSizeEvent& event);
  void ShowInnerPane(bool top);
  void BuildRibbon();
  void ApplyContentsSetting();
  void SavePlacement() const;
  int ActivePaneKind() const;
  void CyclePane(int step);
  void OnSelectQuery(UINT id);
  void OnUpdateSelectQuery(CCmdUI* cmd_ui);
  void OnHelpOnline();
  void OnBuildCube();

  CTarnwickDoc& m_doc;
  bool m_bContentsEnabled = true;
  pelmaris::ui::CMFCRibbonBar1* m_wndRibbonBar = nullptr;
  pelmaris::ui::CMFCRibbonButtonRecent m_btnRecent;
  CMySplitterWndEx* m_wndSplitter = nullptr;
  CMySplitterWndEx* m_wndInnerSplitter = nullptr;
  CProjectView* m_pProjectView = nullptr;
  CTableView* m_pTableView = nullptr;
  CContentsView* m_pContentsView = nullptr;
  pelmaris::ui::StartupProbe m_probe;
};

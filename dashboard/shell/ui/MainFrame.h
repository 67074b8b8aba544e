#pragma once
// The dashboard program's only frame: the tab-less ribbon above the report tree with its
// property grid (left) and the page preview (right). It keeps the Apply Style menu in step
// with the styles folder of the shown item's report type and takes the cube browser's paste
// requests from the hand-over socket while it lives.
#include <vector>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/shell/ApplyStyleMenu.h"
#include "dashboard/shell/ui/DashboardView.h"
#include "dashboard/shell/ui/ReportView.h"
#include "platform/core/hand_over_socket.h"
#include "platform/ui/frame_wnd_ex.h"
#include "platform/ui/hideable_splitter.h"
#include "platform/ui/ribbon_bar.h"
#include "platform/ui/ribbon_button_recent.h"
#include "platform/ui/startup_probe.h"
#include "platform/ui/throttled_check.h"

class CMainFrame : public pelmaris::ui::CFrameWndEx {
 public:
  // The ribbon tells buttons apart by id: Recent Dashboards has its own beside Open's. Its
  // upper part opens the file dialog as Open does; its arrow lists the recent dashboards.
  static constexpr int kRecentButton = 33139;
  static constexpr int kLeftColumnWidth = 250;

  explicit CMainFrame(CDashboardDoc& doc);
  ~CMainFrame() override;

  // Rebuilds the Apply Style menu and the application's command map together.
  void FillApplyStyleMenu();
  // The paste the browser asks for through the socket.
  LRESULT OnPasteReport(WPARAM, LPARAM);
  void OnHelp();

  void InitialUpdateFrame(bool make_visible = true) override;

  pelmaris::ui::CMFCRibbonBar1& GetRibbon() const { return *m_wndRibbonBar; }
  pelmaris::ui::HideableSplitter& GetSplitter() const { return *m_wndSplitter; }
  CDashboardView& GetDashboardView() const { return *m_pDashboardView; }
  CReportView& GetReportView() const { return *m_pReportView; }
  // The items the Apply Style drop-down shows; none before the first fill.
  const std::vector<StyleMenuItem>& GetApplyStyleItems() const { return m_applyStyleItems; }
  const pelmaris::core::HandOverServer& GetHandOverServer() const { return m_handOver; }

 private:
  void OnCreateClient();
  void CreateRibbon();
  void RegisterCommands();
  void BuildApplyStyleMenu(wxMenu& menu) const;
  void OnUpdatePasteReport(CCmdUI* cmd_ui);

  CDashboardDoc& m_doc;
  pelmaris::ui::ThrottledCheck m_canPaste;
  pelmaris::ui::CMFCRibbonBar1* m_wndRibbonBar = nullptr;
  pelmaris::ui::CMFCRibbonButtonRecent m_btnRecent;
  pelmaris::ui::HideableSplitter* m_wndSplitter = nullptr;
  CDashboardView* m_pDashboardView = nullptr;
  CReportView* m_pReportView = nullptr;
  std::vector<StyleMenuItem> m_applyStyleItems;
  pelmaris::core::HandOverServer m_handOver;
  pelmaris::ui::StartupProbe m_probe;
};

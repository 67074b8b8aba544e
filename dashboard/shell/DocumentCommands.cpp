/*
 * Carries out the paste, style and refresh commands on a document and then brings its views up to
 * date. OnApplyStyle finds the style file through the application's shared command map, so the
 * Apply Style menu must have been built before its ids mean anything. Only the restyled item is
 * rendered, while OnRefreshAll leaves the whole job to the document.
 */
#include "dashboard/shell/DocumentCommands.h"

#include "dashboard/engine/ReportPaste.h"
#include "dashboard/engine/ReportRenderer.h"
#include "dashboard/engine/Styles.h"
#include "dashboard/shell/DashboardAppState.h"
#include "platform/core/ui_services.h"

namespace {
// Finds the shown item among the reports by address, which yields a report pointer without a cast;
// null when the item is not a report.
CMyReport* ShownReport(const CDashboardDoc& document) {
  for (const auto& report : document.m_arrReports) {
    if (report.get() == document.m_pShownItem) return report.get();
  }
  return nullptr;
}
}  // namespace

bool CanPasteReport(const CDashboardDoc& document) { return document.GetServices().hasReportRecord(); }

void PasteReport(CDashboardDoc& document, bool updateViews) {
  const auto record = document.GetServices().reportRecord();
  if (!record) return;
  CWaitCursor wait;
  if (PasteReportRecord(document, *record) && updateViews) document.UpdateAllViews(nullptr);
}

void OnApplyStyle(CDashboardDoc& document, UINT id) {
  CPropertyArray* item = document.m_pShownItem;
  // With nothing shown, or when the style is not applied, nothing is rendered and the views are
  // left alone.
  if (!item || !ApplyStyle(*item, static_cast<int>(id), GetDashboardAppState().m_styleCommandMap)) return;
  CWaitCursor wait;
  VariableMap variables;
  document.BuildVariableMap(variables);
  // The dashboard item regenerates the page; a report is rendered alone into its own folder.
  if (item == &document.m_dashboard) {
    document.GenerateDashboardPage(variables);
  } else if (CMyReport* report = ShownReport(document)) {
    RenderReport(report, document.GetReportFolder(*report, variables), &variables);
  }
  document.UpdateAllViews(nullptr);
}

void OnRefreshAll(CDashboardDoc& document) {
  CWaitCursor wait;
  document.OnRefreshAll();
}

#pragma once
// The right pane: the last rendered page of what the report tree shows, loaded from the files
// at each update (nothing cached), so it shows what the last render wrote.
#include "dashboard/engine/DashboardDoc.h"
#include "platform/ui/html_pane.h"
#include "platform/ui/view.h"

class CReportView : public pelmaris::ui::CView {
 public:
  CReportView(wxWindow* parent, CDashboardDoc* document);

  void OnInitialUpdate() override;
  void OnUpdate(CCmdTarget* sender, LPARAM hint, void* hint_object) override;

  pelmaris::ui::HtmlPane& GetPane() const { return *m_pane; }
  // The address last navigated to.
  const wxString& GetShownUrl() const { return m_shownUrl; }

 private:
  pelmaris::ui::HtmlPane* m_pane;
  wxString m_shownUrl;
};

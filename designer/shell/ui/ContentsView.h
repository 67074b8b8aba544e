#pragma once
// The bottom-right pane of the designer: the start page with its data-source tiles, the data
// preview of the selected table or of the cube, the wait picture, or the "show preview" link.
// Its links never navigate: they become commands and messages.
#include <wx/timer.h>

#include "designer/model/TarnwickDoc.h"
#include "designer/shell/ContentsPreview.h"
#include "platform/ui/html_pane.h"
#include "platform/ui/view.h"

class CContentsView : public pelmaris::ui::CView {
 public:
  CContentsView(wxWindow* parent, CTarnwickDoc* doc);
  ~CContentsView() override;

  // Once per new or opened project: a fresh work folder, then the start page or a blank one.
  void OnInitialUpdate() override;

  pelmaris::ui::HtmlPane& GetPane() const { return *m_pPane; }
  // The frame's "ViewContents" setting: a disabled pane ignores every preview request.
  void SetContentsEnabled(bool enabled) { m_bContentsEnabled = enabled; }
  // The frame shows the diagram while the current query has tables, and hides it otherwise.
  std::function<void(bool show)> m_fnShowDiagramPane;

 private:
  LRESULT OnUpdatePreview(WPARAM w_param, LPARAM l_param);
  bool OnNavigate(const pelmaris::ui::NavigationRequest& request);
  void ShowStartOrBlank();
  void Render(const PreviewPage& page);
  void OnTick(wxTimerEvent& event);
  bool CurrentQueryHasTable() const;

  CTarnwickDoc& m_doc;
  pelmaris::ui::HtmlPane* m_pPane;
  CContentsPreview m_preview;
  wxTimer m_timer;
  bool m_bContentsEnabled = true;
};

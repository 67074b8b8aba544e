#pragma once
// The query diagram pane of the main window (top right). It takes the focus, so pane cycling
// and the frame's commands reach the document through it.
#include "designer/model/TarnwickDoc.h"
#include "platform/ui/view.h"

class CTableView : public pelmaris::ui::CView {
 public:
  CTableView(wxWindow* parent, CTarnwickDoc* doc);
  bool AcceptsFocus() const override { return true; }
};

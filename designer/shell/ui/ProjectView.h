#pragma once
// The project column of the main window (left). It takes the focus, so pane cycling and the
// frame's commands reach the document through it.
#include "designer/model/TarnwickDoc.h"
#include "platform/ui/view.h"

class CProjectView : public pelmaris::ui::CView {
 public:
  CProjectView(wxWindow* parent, CTarnwickDoc* doc);
  bool AcceptsFocus() const override { return true; }
};

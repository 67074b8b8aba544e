#include "designer/shell/ui/ProjectView.h"

#include "designer/shell/ShellIds.h"

CProjectView::CProjectView(wxWindow* parent, CTarnwickDoc* doc) : CView(parent, doc, kProjectViewClass) {
  SetBackgroundColour(*wxWHITE);
}

#include "designer/shell/ui/TableView.h"

#include "designer/shell/ShellIds.h"

CTableView::CTableView(wxWindow* parent, CTarnwickDoc* doc) : CView(parent, doc, kTableViewClass) {
  SetBackgroundColour(*wxWHITE);
}

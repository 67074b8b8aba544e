#include "browser/views/ui/FieldListSplitter.h"

#include <algorithm>

wxBEGIN_EVENT_TABLE(FieldListSplitter, pelmaris::ui::HideableSplitter)
  EVT_SIZE(FieldListSplitter::OnSize)
wxEND_EVENT_TABLE()

FieldListSplitter::FieldListSplitter(wxWindow* parent, int field_list_width)
    : HideableSplitter(parent), field_list_width_(field_list_width) {
  Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &FieldListSplitter::OnSashDragged, this);
}

// The splitter's own handling moves the sash by a share of the change, from whatever width it
// had before; a window manager's sizes after the first layout then left the field list a sliver.
void FieldListSplitter::OnSize(wxSizeEvent& event) {
  wxSplitterWindow::OnSize(event);
  KeepFieldListWidth();
}

void FieldListSplitter::OnSashDragged(wxSplitterEvent& event) {
  const int width = GetClientSize().x;
  if (width > 0) field_list_width_ = std::max(GetMinimumPaneSize(), width - event.GetSashPosition() - GetSashSize());
  event.Skip();
}

void FieldListSplitter::KeepFieldListWidth() {
  if (!IsSplit()) return;
  const int width = GetClientSize().x;
  if (width <= 0) return;
  const int position = std::max(GetMinimumPaneSize(), width - field_list_width_ - GetSashSize());
  if (position != GetSashPosition()) SetSashPosition(position, true);
}

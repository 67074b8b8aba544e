#include "platform/ui/kept_pane_splitter.h"

#include <algorithm>

namespace pelmaris::ui {

wxBEGIN_EVENT_TABLE(KeptPaneSplitter, HideableSplitter)
  EVT_SIZE(KeptPaneSplitter::OnSize)
wxEND_EVENT_TABLE()

KeptPaneSplitter::KeptPaneSplitter(wxWindow* parent, Pane kept, int size)
    : HideableSplitter(parent), kept_(kept), kept_size_(size) {
  Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &KeptPaneSplitter::OnSashMoved, this);
}

void KeptPaneSplitter::KeepSize(int size) {
  kept_size_ = size;
  ApplyKeptSize();
}

void KeptPaneSplitter::ChooseSize(int size) {
  size_chosen_ = true;
  KeepSize(size);
}

// The splitter's own handling moves the sash by a share of the change from whatever size it had
// before, and squeezes it into a narrow window for good; a window manager's sizes after the
// first layout then left the kept pane a sliver.
void KeptPaneSplitter::OnSize(wxSizeEvent& event) {
  sizing_ = true;
  wxSplitterWindow::OnSize(event);
  sizing_ = false;
  ApplyKeptSize();
}

// The splitter reports its own moves while sizing as well; only the others are the user's.
void KeptPaneSplitter::OnSashMoved(wxSplitterEvent& event) {
  event.Skip();
  const int room = Room();
  if (sizing_ || room <= 0) return;
  const int position = event.GetSashPosition();
  size_chosen_ = true;
  kept_size_ = kept_ == Pane::kFirst ? position : std::max(GetMinimumPaneSize(), room - position - GetSashSize());
}

int KeptPaneSplitter::Room() const {
  const wxSize client = GetClientSize();
  return GetSplitMode() == wxSPLIT_VERTICAL ? client.x : client.y;
}

// Unsplit, the position is still the one a split would take.
void KeptPaneSplitter::ApplyKeptSize() {
  const int room = Room();
  if (room <= 0) return;
  const int position =
      kept_ == Pane::kFirst ? kept_size_ : std::max(GetMinimumPaneSize(), room - kept_size_ - GetSashSize());
  if (position != GetSashPosition()) SetSashPosition(position, true);
}

}  // namespace pelmaris::ui

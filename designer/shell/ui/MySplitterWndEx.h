#pragma once
// The designer's splitters: hideable panes with a flat bar; the first column or row keeps its
// size while the window's size changes.
#include "platform/ui/kept_pane_splitter.h"

class CMySplitterWndEx : public pelmaris::ui::KeptPaneSplitter {
 public:
  CMySplitterWndEx(wxWindow* parent, int first_pane_size) : KeptPaneSplitter(parent, Pane::kFirst, first_pane_size) {}
};

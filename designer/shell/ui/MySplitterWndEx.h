#pragma once
// The designer's splitters: hideable panes with a flat bar.
#include "platform/ui/hideable_splitter.h"

class CMySplitterWndEx : public pelmaris::ui::HideableSplitter {
 public:
  using HideableSplitter::HideableSplitter;
};

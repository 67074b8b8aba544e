#pragma once
// The views that can fill the frame's result area, one per view type (1 grid, 2 pie, 3 bar).
#include <vector>

#include <wx/window.h>

#include "browser/document/PelmarisReaderDoc.h"

struct ResultView {
  int view_type;
  wxWindow* window;
};

// Creates every result view as a child of parent (hidden until the frame shows one).
std::vector<ResultView> MakeResultViews(wxWindow* parent, CPelmarisReaderDoc& doc);

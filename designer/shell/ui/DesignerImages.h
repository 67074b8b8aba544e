#pragma once
// The designer's own small pictures, drawn in code: the project tree's strip of thirty 16 x 16
// images and the diagram's title icons and filter funnel.
#include <wx/bitmap.h>
#include <wx/imaglist.h>

namespace designer_images {

constexpr int kCube = 0;
constexpr int kFolderClosed = 1;
constexpr int kFolderOpen = 2;
constexpr int kDimension = 3;
constexpr int kProperty = 4;
constexpr int kMeasure = 6;
constexpr int kCalculatedMember = 8;
constexpr int kFirstLevel = 12;
constexpr int kLastLevel = 27;
constexpr int kTimeDimension = 28;
constexpr int kParentChildDimension = 29;
constexpr int kImageCount = 30;

// The tree's strip; the caller owns it.
wxImageList* MakeTreeImages();
// The 12 x 12 title icon of a table by its source kind (and for text files, one file or more);
// a null bitmap for any other kind.
wxBitmap TableIcon(int source_kind, bool several_files);
// The 14 x 13 funnel of a field that has a filter criterion.
wxBitmap FunnelBitmap();

}  // namespace designer_images

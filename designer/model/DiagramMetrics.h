#pragma once
// Text measuring for the diagram layout: the view measures with its font, tests with fixed
// metrics. Sizes are those of single-line text in the diagram's variable-pitch font.
#include "platform/core/cstring.h"

struct CTextExtent {
  int width = 0;
  int height = 0;
};

class CDiagramMetrics {
 public:
  virtual ~CDiagramMetrics() = default;
  virtual CTextExtent MeasureText(const CString& text) const = 0;
};

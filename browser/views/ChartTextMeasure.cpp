#include "browser/views/ChartTextMeasure.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/text_measurer.h"

namespace {

CSize Extent(const pelmaris::graphics::RectF& box) {
  return {static_cast<int>(std::ceil(box.x + box.width)), static_cast<int>(std::ceil(box.y + box.height))};
}

}  // namespace

CSize GraphicsChartTextMeasure::MeasureWrapped(const CString& text, int max_width, bool) const {
  // The measurer reads a width of 0 as "no wrapping"; a caption box is never that narrow.
  return Extent(measurer_.Measure(text, &font_, static_cast<float>(std::max(max_width, 1)), 0));
}

CSize GraphicsChartTextMeasure::MeasureLine(const CString& text, bool) const {
  return Extent(measurer_.Measure(text, &font_, 0, 0));
}

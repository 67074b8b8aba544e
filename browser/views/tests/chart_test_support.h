#pragma once
// Shared by the chart tests: fixed text metrics (7 pixels a character, 13 a line at 10
// points), so every rectangle of a layout can be worked out by hand.
#include "browser/views/ChartTextMeasure.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_measurer.h"

namespace chart_test {

class FixedMetrics {
 public:
  FixedMetrics() : measurer_(7, 13), font_(u"DejaVu Sans", 10, pelmaris::graphics::FontStyleRegular) {}
  const ChartTextMeasure& Measure() const { return measure_; }

 private:
  pelmaris::graphics::FixedTextMeasurer measurer_;
  pelmaris::graphics::Font font_;
  GraphicsChartTextMeasure measure_{measurer_, font_};
};

}  // namespace chart_test

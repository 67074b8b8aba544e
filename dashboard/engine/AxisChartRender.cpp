/*
 * Renders a bar, column or line chart from fetching its data to saving the picture. The three
 * public functions differ only in the axis direction and in the layout and draw functions they
 * hand to RenderAxisChart. That function runs the steps in a fixed order, and the report carries
 * the results of each step to the next.
 */
#include <filesystem>

#include "dashboard/engine/AxisCharts.h"
#include "dashboard/engine/ChartAxis.h"
#include "dashboard/engine/ChartFetch.h"
#include "dashboard/engine/ReportIds.h"

using namespace pelmaris::graphics;

namespace {

using Layout = void (*)(CMyReport*, const TextMeasurer&);
using Draw = void (*)(Bitmap&, const CMyReport*);

bool RenderAxisChart(CMyReport* report, VariableMap& variables, const CString& image_path, const TextMeasurer& measurer,
                     bool horizontal, Layout layout, Draw draw) {
  FreeChartData(*report);
  std::error_code ignored;
  // Done before the fetch, so that a failed fetch does not leave an earlier picture to be taken
  // for the new one. A file that is missing or cannot be removed does not stop the rendering.
  std::filesystem::remove(image_path.ToUtf8(), ignored);
  if (!FetchChartSeries(variables, report)) return false;
  ComputeValueAxis(report, horizontal, measurer);
  // Layout turns values into pixels with the axis range and ticks just computed, so it cannot come
  // earlier.
  layout(report, measurer);
  const RECT picture = PlaceAxisChart(*report, measurer);
  return SaveChartPicture(*report, picture.right, picture.bottom, image_path,
                          [&](Bitmap& bitmap) { draw(bitmap, report); });
}

}  // namespace

bool RenderBarChart(CMyReport* report, VariableMap& variables, const CString& image_path,
                    const TextMeasurer& measurer) {
  return RenderAxisChart(report, variables, image_path, measurer, true, LayoutBarChart, DrawBarChart);
}

bool RenderColumnChart(CMyReport* report, VariableMap& variables, const CString& image_path,
                       const TextMeasurer& measurer) {
  return RenderAxisChart(report, variables, image_path, measurer, false, LayoutColumnChart, DrawColumnChart);
}

bool RenderLineChart(CMyReport* report, VariableMap& variables, const CString& image_path,
                     const TextMeasurer& measurer) {
  return RenderAxisChart(report, variables, image_path, measurer, false, LayoutLineChart, DrawLineChart);
}

Brush CreateBarBrush(const CMyReport& report, const RectF& box, Argb colour) {
  const CString type = report.GetValue(IDS_BARS_GRADIENT_TYPE);
  const Argb gradient = report.GetColorById(IDS_BARS_GRADIENT_COLOR);
  if (type.CompareNoCase(u"Left To Right") == 0) {
    return Brush::LinearGradient(box, colour, gradient, LinearGradientMode::Horizontal);
  }
  if (type.CompareNoCase(u"Right To Left") == 0) {
    // The direction is reversed by swapping the two colours; the gradient mode stays the same.
    return Brush::LinearGradient(box, gradient, colour, LinearGradientMode::Horizontal);
  }
  if (type.CompareNoCase(u"Downward") == 0) return Brush::LinearGradient(box, colour, gradient, LinearGradientMode::Vertical);
  if (type.CompareNoCase(u"Upward") == 0) return Brush::LinearGradient(box, gradient, colour, LinearGradientMode::Vertical);
  return Brush::Solid(colour);  // "None", and any name this program does not know
}

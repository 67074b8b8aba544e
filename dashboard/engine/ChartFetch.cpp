/*
 * Runs a report's query and turns its cells into the points or slices that the charts lay out.
 * With one axis each position becomes a category; with two, rows become categories and columns
 * become series. FetchChartSeries appends to the report's categories without emptying them itself.
 * The pie path clears the old data, adds slices while summing their totals, and computes the
 * angles last, because each angle depends on the complete total.
 */
#include "dashboard/engine/ChartFetch.h"

#include <array>
#include <cmath>
#include <filesystem>

#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/ReportQuery.h"

namespace {

constexpr int kMaxPieSlices = 1000;  // more positions than this make no readable pie

// Starts over when the colours run out: with 8 colours, index 9 gives the colour at 1. The palette
// must not be empty, or the remainder would divide by zero.
unsigned ColourAt(const CMyReport& report, int index) {
  return report.m_arrColors[index % report.m_arrColors.GetSize()];
}

// All bars share one colour. A position without a numeric cell keeps its category but gets no
// point, unlike in FetchTwoAxes.
void FetchOneAxis(const Cellset& result, CMyReport& report) {
  report.m_bSeries = false;
  const int colour_index = report.ParseColorPalette(IDS_BARS_PALETTE);
  const auto& positions = result.Axes()[0].positions;
  for (int position_idx = 0; position_idx < static_cast<int>(positions.size()); ++position_idx) {
    auto category = std::make_unique<CChartCategory>(PositionCaption(positions[position_idx]));
    const auto* cell = result.Item(position_idx);
    if (cell != nullptr && IsNumericCell(cell->value)) {
      CChartPoint* point = category->AddPoint(CString(), u"<simple>");
      point->m_color = ColourAt(report, colour_index);
      point->m_value = VariantToDouble(cell->value);
      point->m_bEmpty = false;
    }
    report.m_arrCategories.Add(std::move(category));
  }
}

void FetchTwoAxes(const Cellset& result, CMyReport& report) {
  report.m_bSeries = true;
  const auto& columns = result.Axes()[0].positions;
  const auto& rows = result.Axes()[1].positions;
  for (const CellsetPosition& row : rows) {
    auto category = std::make_unique<CChartCategory>(PositionCaption(row));
    // Starts again for each row, so a series has the same colour in every category.
    int colour_index = report.ParseColorPalette(IDS_BARS_PALETTE);
    for (const CellsetPosition& column : columns) {
      // Added before the cell is looked at: every category then has the same points in the same
      // order, and the legend can read the series from the first category.
      CChartPoint* point = category->AddPoint(PositionCaption(column), PositionUniqueName(column));
      point->m_color = ColourAt(report, colour_index++);
      // The address follows the order of the axes, columns first.
      const std::array<int, 2> address{column.ordinal, row.ordinal};
      const auto* cell = result.Item(address);
      if (cell != nullptr && IsNumericCell(cell->value)) {
        point->m_value = VariantToDouble(cell->value);
        point->m_bEmpty = false;
      }
    }
    report.m_arrCategories.Add(std::move(category));
  }
}

}  // namespace

// A result with neither one nor two axes counts as success and adds no categories.
bool FetchChartSeries(VariableMap& variables, CMyReport* report) {
  const auto result = OpenReportQuery(*report, variables);
  if (!result) return false;
  if (result->Axes().size() == 1) FetchOneAxis(*result, *report);
  if (result->Axes().size() == 2) FetchTwoAxes(*result, *report);
  return true;
}

bool FetchPieSlices(VariableMap& variables, CMyReport* report, const CString& image_path) {
  std::error_code ignored;
  // Removed before the query runs, so that a failure does not leave the previous picture looking
  // current. A file that is not there is no error.
  std::filesystem::remove(image_path.ToUtf8(), ignored);
  // AddPieSlice adds to both totals, so they must start at zero on each render.
  report->m_pieTotal = 0;
  report->m_pieAbsTotal = 0;
  FreeChartData(*report);
  const auto result = OpenReportQuery(*report, variables);
  if (!result) return false;
  if (result->Axes().size() == 1) {
    int colour_index = report->ParseColorPalette(IDS_PIES_PALETTE);
    const auto& positions = result->Axes()[0].positions;
    if (positions.size() > kMaxPieSlices) {
      report->m_strError = u"The pie query returns more than 1000 positions.";
      return false;
    }
    for (int position_idx = 0; position_idx < static_cast<int>(positions.size()); ++position_idx) {
      const auto* cell = result->Item(position_idx);
      if (cell == nullptr || !IsNumericCell(cell->value)) continue;
      // Cells skipped above use up no colour, but a zero does, although AddPieSlice drops it:
      // values 5, 0, 3 take the first and third colours.
      const unsigned colour = ColourAt(*report, colour_index++);
      AddPieSlice(*report, PositionCaption(positions[position_idx]), cell->formatted_value, colour,
                  PositionUniqueName(positions[position_idx]), VariantToDouble(cell->value));
    }
  }
  ComputePieAngles(*report);
  return true;
}

void AddPieSlice(CMyReport& report, const CString& caption, const CString& formatted_value, unsigned colour,
                 const CString& key, double value) {
  if (value == 0.0) return;
  auto slice = std::make_unique<CPieSlice>();
  slice->m_strCaption = caption;
  slice->m_strFormattedValue = formatted_value;
  slice->m_color = colour;
  slice->m_strKey = key;
  slice->m_value = value;
  report.m_arrSlices.Add(std::move(slice));
  // The signed total and the total of sizes differ once a value is negative: 30 and -10 give 20
  // and 40.
  report.m_pieTotal += value;
  report.m_pieAbsTotal += std::fabs(value);
}

// Shares out the circle by absolute value, clockwise from the top (-90 degrees). For 30 and -10
// the sweeps are 270 and 90 degrees, starting at -90 and 180.
void ComputePieAngles(CMyReport& report) {
  double start = -90.0;
  for (const auto& slice : report.m_arrSlices) {
    slice->m_startAngle = start;
    slice->m_sweepAngle = report.m_pieAbsTotal == 0 ? 0 : std::fabs(slice->m_value * 360 / report.m_pieAbsTotal);
    start += slice->m_sweepAngle;
  }
}

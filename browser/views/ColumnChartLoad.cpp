/*
 * Turns the document's two axes into an MDX query and its cellset into categories and coloured
 * bars, while writing a script that builds the same chart in Excel. LoadColumnChart settles the
 * axes first, then clears the chart, fills the drill paths and runs the query. FillColumnChart
 * walks the cellset once, adding each cell to the model and to the script in the same step, so the
 * two keep the same order. The script counts worksheet rows and columns in its own variables, and
 * the footers depend on where those counters end.
 */
#include "browser/views/ColumnChartLoad.h"

#include <array>

#include "browser/document/UniqueNames.h"
#include "browser/views/ChartQuery.h"
#include "browser/views/HtmlText.h"

using pelmaris::olap::mdx::Cellset;

namespace {

constexpr COLORREF kOneAxisBarColor = 0x00CCFFFF;  // light yellow FFFFCC, red in the low byte

// The empty text is no axis either (a cleared state, a large cube opened without a layout).
bool IsAxisShown(const CString& value) { return !value.IsEmpty() && value != kAxisEmpty; }

// Measures never stay on an axis: the current measure is the bars' value.
void NormaliseAxes(CPelmarisReaderDoc& document) {
  // When the measures sit on the rows, the columns axis takes their place and the columns become
  // empty, so the chart is left with one axis. Rows must be set first, as the next call overwrites
  // the columns value.
  if (document.GetRowsAxis() == kAxisMeasures) {
    document.SetRowsAxis(document.GetColumnsAxis(), false);
    document.SetColumnsAxis(kAxisEmpty, false);
  } else if (document.GetColumnsAxis() == kAxisMeasures) {
    document.SetColumnsAxis(kAxisEmpty, false);
  }
  // With fewer than two dimensions a blank axis stays blank instead of being reset.
  if (document.m_Dimensions.GetSize() < 2) return;
  if (document.GetRowsAxis().IsEmpty()) document.ResetRowsAxis();
  if (document.GetColumnsAxis().IsEmpty()) document.ResetColumnsAxis();
}

// A value that belongs to no dimension leaves path untouched. LayoutChart makes a drill-up strip
// only for a path of more than one entry.
void FillPath(const CPelmarisReaderDoc& document, const CString& value, CStringArray& path) {
  if (document.FindDimensionOfMember(value)) document.GetMemberPath(value, path, true);
}

// With both axes shown the rows member goes first into the query; with one, either axis can supply
// the categories. An empty text means there is nothing to show and stops LoadColumnChart before
// any query is run.
CString ChooseQuery(CPelmarisReaderDoc& document) {
  const CString rows = document.GetRowsAxis();
  const CString columns = document.GetColumnsAxis();
  if (IsAxisShown(rows) && IsAxisShown(columns)) {
    return document.BuildTwoAxisQuery(document.GetRowsDimension(), rows, document.GetColumnsDimension(), columns,
                                      false);
  }
  if (IsAxisShown(rows)) return document.BuildOneAxisQuery(document.GetRowsDimension(), rows, false);
  if (IsAxisShown(columns)) return document.BuildOneAxisQuery(document.GetColumnsDimension(), columns, false);
  return {};
}

void FillCategory(CCategory& category, const ChartMember& member) {
  category.m_strUniqueName = member.unique_name;
  category.m_strCaption = member.caption;
  category.m_bDrillable = member.drillable;
}

// False when the cellset lacks a cell it announced.
bool LoadOneAxis(const CPelmarisReaderDoc& document, CColumnChart& chart, const Cellset& cellset,
                 ExportScript& script) {
  chart.m_bHasSeries = 0;
  const CString measure = CurrentMeasureName(document);
  // The script's own row counter. It starts at 1 because this sheet has no heading row, and after
  // three categories it stands at 4, which is why the footer uses line-1 as the last row.
  script.Line(u"line=1");
  const auto& positions = cellset.Axes()[0].positions;
  for (int position_idx = 0; position_idx < static_cast<int>(positions.size()); ++position_idx) {
    CCategory& category = *chart.AddCategory();
    FillCategory(category, PositionMember(document, positions[position_idx]));
    const auto* cell = cellset.Item(position_idx);
    if (!cell) return false;
    const double value = ChartCellValue(cell->value);
    // No unique name and no caption: the bar belongs to the category alone, so its tooltip title
    // is just the category's caption.
    CSerie& serie = *category.AddSerie({}, {});
    serie.m_crColor = kOneAxisBarColor;
    serie.SetValue(value, cell->formatted_value, measure);
    script.CaptionLine(u"line,1", category.m_strCaption);
    script.ValueLine(u"line,2", value);
    script.Line(u"line = line + 1");
  }
  return true;
}

bool LoadTwoAxes(const CPelmarisReaderDoc& document, CColumnChart& chart, const Cellset& cellset,
                 ExportScript& script) {
  chart.m_bHasSeries = 1;
  const CString measure = CurrentMeasureName(document);
  script.Line(u"line=2");
  // Axis 0 of the result holds the series and axis 1 the categories; the cell coordinates below
  // follow the same order, column first.
  const auto& series = cellset.Axes()[0].positions;
  const auto& categories = cellset.Axes()[1].positions;
  for (int row_idx = 0; row_idx < static_cast<int>(categories.size()); ++row_idx) {
    script.Line(u"col=2");
    CCategory& category = *chart.AddCategory();
    FillCategory(category, PositionMember(document, categories[row_idx]));
    script.CaptionLine(u"line,1", category.m_strCaption);
    // Restarts for each category, so that a series has the same colour in every group.
    unsigned color_index = CPelmarisReaderDoc::GetFirstColorIndex();
    for (int col_idx = 0; col_idx < static_cast<int>(series.size()); ++col_idx) {
      const std::array<int, 2> where{col_idx, row_idx};
      const auto* cell = cellset.Item(where);
      if (!cell) return false;
      const ChartMember member = PositionMember(document, series[col_idx]);
      if (row_idx == 0 && !series[col_idx].members.empty()) {
        script.CaptionLine(u"1,col", series[col_idx].members.front().caption);
      }
      const double value = ChartCellValue(cell->value);
      CSerie& serie = *category.AddSerie(member.unique_name, member.caption);
      serie.m_bDrillable = member.drillable;
      serie.m_crColor = CPelmarisReaderDoc::NextChartColor(color_index);
      serie.SetValue(value, cell->formatted_value, measure);
      script.ValueLine(u"line,col", value);
      script.Line(u"col = col + 1");
    }
    script.Line(u"line = line + 1");
  }
  return true;
}

void WriteLines(ExportScript& script, std::initializer_list<const char16_t*> lines) {
  for (const char16_t* line : lines) script.Line(line);
}

void WriteOneAxisFooter(const CPelmarisReaderDoc& document, ExportScript& script) {
  WriteLines(script,
             {u"Set objChart = objWorkSheet.ChartObjects.Add(50,50,550,450).Chart",
              u"objChart.ChartType = xlBarClustered", u"objChart.HasLegend = False",
              u"objChart.SeriesCollection.NewSeries",
              u"objChart.SeriesCollection(1).Values = \"=\" & objWorkSheet.Name & \"!R1C2:R\" & (line-1) & \"C2\"",
              u"objChart.SeriesCollection(1).XValues = \"=\" & objWorkSheet.Name & \"!R1C1:R\" & (line-1) & \"C1\""});
  // The name is a text formula: its quotes are doubled once for the formula and once more
  // for the script literal.
  CString formula_text = CurrentMeasureName(document);
  // A measure named 5" pipe becomes 5"" pipe here and 5"""" pipe inside the script literal, so
  // that Excel receives ="5"" pipe" and shows the name with its single quote.
  formula_text.Replace(u"\"", u"\"\"");
  script.Line((u"objChart.SeriesCollection(1).Name = \"=\"\"" + ScriptText(formula_text) + u"\"\"\"").Str());
  WriteLines(script, {u"objChart.Axes(xlCategory).ReversePlotOrder = True", u"objChart.HasTitle = False"});
}

// After a row, col is one past the last series: three series leave it at 5, so c runs from 2 to 4
// and fills chart series 1 to 3. Each takes its name from row 1 and its categories from column 1.
void WriteTwoAxesFooter(ExportScript& script) {
  WriteLines(
      script,
      {u"Set objChart = objWorkSheet.ChartObjects.Add(50,50,550,450).Chart", u"objChart.ChartType = xlBarClustered",
       u"For c=2 To col-1", u"  objChart.SeriesCollection.NewSeries",
       u"  objChart.SeriesCollection(c-1).Values = \"=\" & objWorkSheet.Name & \"!R2C\" & c & \":R\" & (line-1) & \"C\" & c",
       u"  objChart.SeriesCollection(c-1).XValues = \"=\" & objWorkSheet.Name & \"!R2C1:R\" & (line-1) & \"C1\"",
       u"  objChart.SeriesCollection(c-1).Name =  \"=\" & objWorkSheet.Name & \"!R1C\" & c", u"Next",
       u"objChart.Axes(xlCategory).ReversePlotOrder = True", u"objChart.HasTitle = False",
       u"objChart.ApplyDataLabels 2,False,True,False,True,False,False,False,False", u"objChart.HasLegend = False"});
}

}  // namespace

bool FillColumnChart(const CPelmarisReaderDoc& document, CColumnChart& chart, const Cellset& cellset,
                     ExportScript& script) {
  // VBScript does not know Excel's named constants, so the script has to define the ones its
  // footers use.
  WriteLines(script, {u"Const xlBarClustered = 57", u"Const xlCategory = 1"});
  script.WorkbookLines();
  const std::size_t axes = cellset.Axes().size();
  if (axes == 1) {
    if (!LoadOneAxis(document, chart, cellset, script)) return false;
    WriteOneAxisFooter(document, script);
  } else if (axes == 2) {
    if (!LoadTwoAxes(document, chart, cellset, script)) return false;
    WriteTwoAxesFooter(script);
  }
  // Comes last because an Excel started through CreateObject stays hidden until told otherwise;
  // the user sees the finished sheet.
  script.Line(u"objXL.Visible = True");
  return true;
}

bool LoadColumnChart(CPelmarisReaderDoc& document, CColumnChart& chart) {
  // Must come before the paths and the query, which both read the axes it may change.
  NormaliseAxes(document);
  chart.Clear();
  FillPath(document, document.GetRowsAxis(), chart.m_RowsPath);
  FillPath(document, document.GetColumnsAxis(), chart.m_ColumnsPath);
  const CString mdx = ChooseQuery(document);
  if (mdx.IsEmpty()) return false;
  const auto cellset = RunChartQuery(document, mdx);
  if (!cellset) return false;

  // Reached only with a cellset, so a failed query returns before the export script is opened.
  document.OpenExportScript();
  ExportScript script;
  if (!FillColumnChart(document, chart, *cellset, script)) return false;
  script.WriteTo(document);
  document.CloseExportScript();
  return true;
}

/*
 * Turns the result of a report's query into HTML kept in the report's m_strTableHtml.
 * BuildTableHtml opens the query, gathers colours and fonts once, and picks a layout by the number
 * of axes: a bare value, a list of rows, or a grid with headings across and down. Both table
 * layouts walk the positions and ask SpanCount about each heading, so that neighbouring equal
 * headings become one cell.
 */
#include "dashboard/engine/TableReport.h"

#include <array>

#include "platform/core/text_escape.h"
#include "dashboard/engine/ReportIds.h"

namespace {

struct TableStyle {
  CString title_background;
  CString title_style;
  CString cell_background;
  CString cell_style;
};

CString CellStyle(const CMyReport& report, unsigned font, unsigned size, unsigned weight, unsigned colour) {
  return u"font-family:" + report.GetValue(font) + u";font-size:" + report.GetValue(size) + u"pt;font-weight:" +
         report.GetValue(weight) + u";color:" + report.GetHtmlColorById(colour) +
         u";border-style:solid;border-width:" + report.GetValue(IDS_BORDER_WIDTH) +
         u"px;border-color:" + report.GetHtmlColorById(IDS_BORDER_COLOR);
}

TableStyle StyleOf(const CMyReport& report) {
  return TableStyle{
      report.GetHtmlColorById(IDS_TITLES_BACKGROUND),
      CellStyle(report, IDS_TITLES_FONT, IDS_TITLES_FONT_SIZE, IDS_TITLES_FONT_WEIGHT, IDS_TITLES_TEXT_COLOR),
      report.GetHtmlColorById(IDS_CELLS_BACKGROUND),
      CellStyle(report, IDS_CELLS_FONT, IDS_CELLS_FONT_SIZE, IDS_CELLS_FONT_WEIGHT, IDS_CELLS_TEXT_COLOR)};
}

CString HeaderCell(const TableStyle& style, const char16_t* span_kind, int span, const CString& caption) {
  CString cell;
  cell.Format(u"<td bgcolor=\"%s\" style=\"%s\" %s=%d>", style.title_background, style.title_style, span_kind, span);
  return cell + pelmaris::core::HtmlEscape(caption) + u"</td>";
}

// A missing cell still yields its td, left empty, so that the values after it stay in their
// columns.
CString ValueCell(const TableStyle& style, const pelmaris::olap::mdx::CellsetCell* cell) {
  const CString value = cell != nullptr ? pelmaris::core::HtmlEscape(cell->formatted_value) : CString();
  return u"<td align=right nowrap bgcolor=\"" + style.cell_background + u"\" style=\"" + style.cell_style + u"\">" +
         value + u"</td>";
}

CString TableStart(const CMyReport& report) {
  return u"<table cellpadding=" + report.GetValue(IDS_CELLS_PADDING) +
         u" style=\"border-style:none;border-collapse:collapse\">";
}

// Compares every level down to depth, not just that one: Q1 under 2023 and Q1 under 2024 stay
// apart because their parents differ. A position with no member at depth agrees with nothing, so
// it is not merged.
bool Agree(const CellsetPosition& a, const CellsetPosition& b, int depth) {
  if (static_cast<int>(a.members.size()) <= depth || static_cast<int>(b.members.size()) <= depth) return false;
  for (int level = 0; level <= depth; ++level) {
    if (a.members[level].unique_name != b.members[level].unique_name) return false;
  }
  return true;
}

void BuildOneAxis(const Cellset& result, const TableStyle& style, CString& html) {
  const auto& positions = result.Axes()[0].positions;
  for (int position_idx = 0; position_idx < static_cast<int>(positions.size()); ++position_idx) {
    html += u"<tr>";
    const auto& members = positions[position_idx].members;
    for (int depth = 0; depth < static_cast<int>(members.size()); ++depth) {
      // A span of 0 means that a cell begun in an earlier row still covers this place; another td
      // here would push the rest of the row to the right.
      const int span = SpanCount(positions, position_idx, depth);
      if (span > 0) html += HeaderCell(style, u"rowspan", span, ShownCaption(members[depth]));
    }
    html += ValueCell(style, result.Item(position_idx));
    html += u"</tr>";
  }
}

void BuildTwoAxes(const Cellset& result, const TableStyle& style, CString& html) {
  const auto& columns = result.Axes()[0].positions;
  const auto& rows = result.Axes()[1].positions;
  CString corner;
  // Each heading row starts with this blank, as wide as the row headings: with two row dimensions
  // it spans 2 columns, and the column captions begin above the first value.
  corner.Format(u"<td style=\"background:transparent;border-style:none\" colspan=%d></td>",
                result.Axes()[1].DimensionCount());
  for (int depth = 0; depth < result.Axes()[0].DimensionCount(); ++depth) {
    html += u"<tr>" + corner;
    for (int column_idx = 0; column_idx < static_cast<int>(columns.size()); ++column_idx) {
      const int span = SpanCount(columns, column_idx, depth);
      if (span > 0) html += HeaderCell(style, u"colspan", span, ShownCaption(columns[column_idx].members[depth]));
    }
    html += u"</tr>";
  }
  for (int row_idx = 0; row_idx < static_cast<int>(rows.size()); ++row_idx) {
    html += u"<tr>";
    const auto& members = rows[row_idx].members;
    for (int depth = 0; depth < static_cast<int>(members.size()); ++depth) {
      const int span = SpanCount(rows, row_idx, depth);
      if (span > 0) html += HeaderCell(style, u"rowspan", span, ShownCaption(members[depth]));
    }
    for (const CellsetPosition& column : columns) {
      // Cells are addressed by ordinal, the column axis first and the row axis second.
      const std::array<int, 2> address{column.ordinal, rows[row_idx].ordinal};
      html += ValueCell(style, result.Item(address));
    }
    html += u"</tr>";
  }
}

}  // namespace

// Gives the length of a run at its first position and 0 at the others, so a run gets one heading.
// For (2023,Q1), (2023,Q2), (2024,Q1) depth 0 gives 2, 0, 1 and depth 1 gives 1, 1, 1. An index
// outside the positions gives 0 too.
int SpanCount(const std::vector<CellsetPosition>& positions, int index, int depth) {
  const int count = static_cast<int>(positions.size());
  if (index < 0 || index >= count) return 0;
  if (index > 0 && Agree(positions[index - 1], positions[index], depth)) return 0;
  int span = 1;
  while (index + span < count && Agree(positions[index], positions[index + span], depth)) ++span;
  return span;
}

bool BuildTableHtml(VariableMap& variables, CMyReport* report) {
  // Cleared before the query opens, so a report whose query fails does not keep an earlier table.
  report->m_strTableHtml.Empty();
  const auto result = OpenReportQuery(*report, variables);
  if (!result) return false;
  const TableStyle style = StyleOf(*report);
  CString& html = report->m_strTableHtml;
  switch (result->Axes().size()) {
    case 0: {
      const auto* cell = result->Item(0);
      html = cell != nullptr ? pelmaris::core::HtmlEscape(cell->formatted_value) : CString();
      return true;
    }
    case 1:
      html = TableStart(*report);
      BuildOneAxis(*result, style, html);
      html += u"</table>";
      return true;
    case 2:
      html = TableStart(*report);
      BuildTwoAxes(*result, style, html);
      html += u"</table>";
      return true;
    // With more than two axes the text stays empty, and the call still returns true.
    default: return true;
  }
}

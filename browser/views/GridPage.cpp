#include "browser/views/GridPage.h"

#include <cmath>

#include "browser/document/AutomationCall.h"
#include "browser/document/PelmarisReaderApp.h"
#include "browser/document/QueryWorker.h"
#include "browser/views/HtmlText.h"
#include "platform/core/dispatch.h"
#include "platform/core/percent_encoding.h"

using browser::TextOf;
using pelmaris::core::Variant;

namespace {

// The empty text counts as an empty axis: a cleared state must not build "{.Children}".
bool IsEmptyAxis(const CString& axis) { return axis.IsEmpty() || axis == kAxisEmpty; }

CString Num(int value) {
  CString text;
  text.Format(u"%d", value);
  return text;
}

struct Member {
  CString unique_name;
  CString caption;
};

Member FirstMemberOf(const Variant& position) {
  const Variant member = browser::ItemAt(browser::Invoke(position, u"Members"), 0);
  return {TextOf(browser::Invoke(member, u"UniqueName")), TextOf(browser::Invoke(member, u"Caption"))};
}

struct Cell {
  Variant value;
  CString formatted;
};

Cell CellAt(const Variant& cellset, std::initializer_list<Variant> ordinals) {
  const Variant cell = browser::Invoke(cellset, u"Item", ordinals);
  return {browser::Invoke(cell, u"Value"), TextOf(browser::Invoke(cell, u"FormattedValue"))};
}

int OrdinalOf(const Variant& position) {
  return static_cast<int>(CPelmarisReaderDoc::VariantToDouble(browser::Invoke(position, u"Ordinal")));
}

CString FontStyle() {
  return u"font-family:" + HtmlText(CPelmarisReaderApp::GetFontFamilySetting()) + u";font-size:" +
         HtmlText(CPelmarisReaderApp::GetFontSizeSetting()) + u"pt;border-style:none; border-collapse:collapse";
}

CString Link(const CString& page, const CString& command, const CString& value) {
  return u"href=\"" + page + u"#" + command + u"=" + CPelmarisReaderDoc::EncodeLinkValue(value) + u"\"";
}

// WebKit moves an <a> around a <td> out of the table, so the link fills the cell instead. A
// percentage height does not reach into a cell that spans rows: the link is laid over the
// whole cell.
CString DrillUpCell(const CString& attributes, const CString& href) {
  return u"<td " + attributes + u" bgcolor=" + CPelmarisReaderApp::GetColorOrange() + u"><a " + href +
         u" title=\"click to drill up\" style=\"position:absolute;left:0;top:0;right:0;bottom:0;cursor:pointer;\">"
         u"</a></td>";
}

CString RowsDrillUpCell(const CPelmarisReaderDoc& doc, int span) {
  return DrillUpCell(u"nowrap title=\"click to drill up\" style=\"position:relative;width:14px;cursor:pointer;\" align=left rowspan=" +
                         Num(span) + u" valign=top",
                     Link(u"HOME.HTM", u"rows", GetParentMember(doc.GetRowsAxis())));
}

CString ColumnsDrillUpCell(const CPelmarisReaderDoc& doc, int span, bool bottom) {
  return DrillUpCell(u"height=14 title=\"click to drill up\" style=\"position:relative;cursor:pointer;\" align=left colspan=" + Num(span) +
                         (bottom ? u" valign=bottom" : u""),
                     Link(u"HOME.HTM", u"columns", GetParentMember(doc.GetColumnsAxis())));
}

void ExportValue(std::vector<CString>& lines, const CString& target, const Variant& value) {
  if (!CPelmarisReaderDoc::IsNumericVariant(value)) return;
  const double number = CPelmarisReaderDoc::VariantToDouble(value);
  if (!std::isfinite(number)) return;
  lines.push_back(target + u"=" + ExportNumberText(number));
}

CString ValueCell(const CString& formatted) {
  return u"<td align=right nowrap class=gray bgcolor=" + CPelmarisReaderApp::GetColorWhite() + u">" + HtmlText(formatted) +
         u"</td>";
}

// Builds the body of one refresh; the rank counts the numbered rows of this refresh.
class GridLayout {
 public:
  GridLayout(const CPelmarisReaderDoc& doc, const Variant& cellset) : doc_(doc), cellset_(cellset) {}

  GridPage Build() {
    lines_ = {u"Set objXL = CreateObject(\"Excel.Application\")", u"Set objWorkBook = objXL.WorkBooks.Add",
              u"If objWorkBook.WorkSheets.Count=0 Then", u"  objWorkBook.WorkSheets.Add", u"End if",
              u"Set objWorkSheet = objWorkBook.WorkSheets(1)", u"objWorkSheet.Activate"};
    html_ = u"<center>";
    const Variant axes = browser::Invoke(cellset_, u"Axes");
    const int axis_count = browser::CountOf(axes);
    if (axis_count == 0) {
      SingleValue();
    } else if (axis_count == 1) {
      OneAxis(browser::Invoke(browser::ItemAt(axes, 0), u"Positions"));
    } else {
      TwoAxes(browser::Invoke(browser::ItemAt(axes, 0), u"Positions"), browser::Invoke(browser::ItemAt(axes, 1), u"Positions"));
    }
    html_ += u"</center>";
    lines_.push_back(u"objXL.Visible = True");
    return {html_, lines_};
  }

 private:
  void SingleValue() {
    const Cell cell = CellAt(cellset_, {Variant(0)});
    html_ += u"<table width=100% height=100% style=\"" + FontStyle() +
             u"\"><tr><td bgcolor=white align=center valign=center>" + HtmlText(cell.formatted) + u"</td></tr></table>";
    lines_.push_back(u"objXL.Cells(1,1)=\"" + ScriptText(cell.formatted) + u"\"");
  }

  // Consecutive positions from first on whose first member is unique_name.
  static int SpanOf(const std::vector<Member>& members, size_t first) {
    size_t last = first + 1;
    while (last < members.size() && members[last].unique_name == members[first].unique_name) ++last;
    return static_cast<int>(last - first);
  }

  static std::vector<Member> MembersOf(const Variant& positions, int count) {
    std::vector<Member> members;
    members.reserve(count);
    for (int position_idx = 0; position_idx < count; ++position_idx) {
      members.push_back(FirstMemberOf(browser::ItemAt(positions, position_idx)));
    }
    return members;
  }

  // The row or column header of a member; returns the caption shown.
  CString HeaderCell(const Member& member, bool rows, int span, const CString& color) {
    const CString axis = rows ? doc_.GetRowsAxis() : doc_.GetColumnsAxis();
    const bool named_total = member.caption == kNamedSetTotalCaption;
    const bool total = named_total || member.unique_name == axis;
    const CString caption = named_total ? CString(u"Total") : member.caption;
    const bool drillable = !total && !doc_.IsMeasureName(member.unique_name);
    html_ += u"<td class=gray rowspan=" + Num(span) + u" bgcolor=" + color + u">";
    if (rows && !total && doc_.m_bShowRank && axis != kAxisMeasures) {
      html_ += u"<font color=#505050>" + Num(rank_++) + u".\u00a0</font>";
    }
    if (total) {
      html_ += u"<strong>";
    } else if (drillable) {
      html_ += u"<a style=\"color:" + CPelmarisReaderApp::GetColorBlue() + u"\" " +
               Link(u"HOME2.HTM", rows ? u"rows" : u"columns", member.unique_name) + u">";
    }
    html_ += HtmlText(caption);
    if (total) {
      html_ += u"</strong>";
    } else if (drillable) {
      html_ += u"</a>";
    }
    if (!total && axis != kAxisMeasures) {
      html_ += u"&nbsp;<a " + Link(u"HOME2.HTM", rows ? u"rowfilter" : u"colfilter", member.unique_name) +
               u"><img border=0 src=smallfilter.gif></a>";
    }
    html_ += u"</td>";
    return caption;
  }

  void OneAxis(const Variant& positions) {
    lines_.push_back(u"line=1");
    const int count = browser::CountOf(positions);
    const bool vertical = !IsEmptyAxis(doc_.GetRowsAxis());
    html_ += u"<table cellspacing=0 cellpadding=3 style=\"" + FontStyle() + u"\">";
    if (!vertical) {
      if (doc_.CanDrillUpColumns()) html_ += u"<tr>" + ColumnsDrillUpCell(doc_, count, true) + u"</tr>";
      html_ += u"<tr>";
    }
    const std::vector<Member> members = MembersOf(positions, count);
    CString value_row;
    for (int position_idx = 0; position_idx < count; ++position_idx) {
      const Member& member = members[position_idx];
      if (vertical) {
        html_ += u"<tr>";
        if (position_idx == 0 && doc_.CanDrillUpRows()) html_ += RowsDrillUpCell(doc_, count);
      }
      const bool named_total = member.caption == kNamedSetTotalCaption;
      lines_.push_back(u"objXL.Cells(line,1)=\"" + ScriptText(named_total ? CString(u"Total") : member.caption) + u"\"");
      if (position_idx == 0 || members[position_idx - 1].unique_name != member.unique_name) {
        HeaderCell(member, vertical, SpanOf(members, position_idx),
                   vertical ? CPelmarisReaderApp::GetColorLightGray() : CPelmarisReaderApp::GetColorLightBlue());
      }
      const Cell cell = CellAt(cellset_, {Variant(OrdinalOf(browser::ItemAt(positions, position_idx)))});
      ExportValue(lines_, u"objXL.Cells(line,2)", cell.value);
      lines_.push_back(u"line=line+1");
      if (vertical) {
        html_ += ValueCell(cell.formatted) + u"</tr>";
      } else {
        value_row += ValueCell(cell.formatted);
      }
    }
    if (!vertical) html_ += u"</tr><tr>" + value_row + u"</tr>";
    html_ += u"</table>";
  }

  void ColumnHeaderRow(const std::vector<Member>& columns, const CString& corner) {
    html_ += u"<tr>" + corner;
    lines_.push_back(u"col=2");
    for (const Member& member : columns) {
      const bool total = member.unique_name == doc_.GetColumnsAxis();
      const bool linked = !total && !doc_.IsMeasureName(member.unique_name);
      html_ += u"<td class=gray bgcolor=" + CPelmarisReaderApp::GetColorLightBlue() + u">";
      if (total) {
        html_ += u"<strong>";
      } else if (linked) {
        html_ += u"<a style=\"color:" + CPelmarisReaderApp::GetColorBlue() + u"\" " +
                 Link(u"HOME2.HTM", u"columns", member.unique_name) + u">";
      }
      html_ += HtmlText(member.caption);
      lines_.push_back(u"objXL.Cells(1,col)=\"" + ScriptText(member.caption) + u"\"");
      lines_.push_back(u"col=col+1");
      if (total) {
        html_ += u"</strong>";
      } else if (linked) {
        html_ += u"</a>";
      }
      if (!total && doc_.GetColumnsAxis() != kAxisMeasures) {
        html_ += u"&nbsp;<a " + Link(u"HOME2.HTM", u"colfilter", member.unique_name) +
                 u"><img border=0 src=smallfilter.gif></a>";
      }
      html_ += u"</td>";
    }
    html_ += u"</tr>";
  }

  void TwoAxes(const Variant& column_positions, const Variant& row_positions) {
    lines_.push_back(u"line=2");
    const int column_count = browser::CountOf(column_positions);
    const int row_count = browser::CountOf(row_positions);
    html_ += u"<table cellspacing=0 cellpadding=2 style=\"" + FontStyle() + u"\" bgcolor=darkgray>";
    const CString blank = u"<td class=\"none\" bgcolor=white></td>";
    const CString corner = doc_.CanDrillUpRows() ? blank + blank : blank;
    if (doc_.CanDrillUpColumns()) html_ += u"<tr>" + corner + ColumnsDrillUpCell(doc_, column_count, false) + u"</tr>";
    const std::vector<Member> columns = MembersOf(column_positions, column_count);
    ColumnHeaderRow(columns, corner);
    std::vector<int> column_ordinals;
    column_ordinals.reserve(column_count);
    for (int column_idx = 0; column_idx < column_count; ++column_idx) {
      column_ordinals.push_back(OrdinalOf(browser::ItemAt(column_positions, column_idx)));
    }
    const std::vector<Member> rows = MembersOf(row_positions, row_count);
    for (int row_idx = 0; row_idx < row_count; ++row_idx) {
      lines_.push_back(u"col=2");
      html_ += u"<tr>";
      if (row_idx == 0 && doc_.CanDrillUpRows()) html_ += RowsDrillUpCell(doc_, row_count);
      if (row_idx == 0 || rows[row_idx - 1].unique_name != rows[row_idx].unique_name) {
        const CString shown = HeaderCell(rows[row_idx], true, SpanOf(rows, row_idx), CPelmarisReaderApp::GetColorLightGray());
        lines_.push_back(u"objXL.Cells(line,1)=\"" + ScriptText(shown) + u"\"");
      }
      const int row_ordinal = OrdinalOf(browser::ItemAt(row_positions, row_idx));
      for (int column_ordinal : column_ordinals) {
        const Cell cell = CellAt(cellset_, {Variant(column_ordinal), Variant(row_ordinal)});
        html_ += ValueCell(cell.formatted);
        ExportValue(lines_, u"objXL.Cells(line,col)", cell.value);
        lines_.push_back(u"col=col+1");
      }
      html_ += u"</tr>";
      lines_.push_back(u"line=line+1");
    }
    html_ += u"</table>";
  }

  const CPelmarisReaderDoc& doc_;
  const Variant& cellset_;
  CString html_;
  std::vector<CString> lines_;
  int rank_ = 1;
};

// Direct assignments: no history entry and the favorite's name stays.
void NormaliseAxes(CPelmarisReaderDoc& doc) {
  CCubeState& state = doc.m_State;
  if (!state.m_strRows.IsEmpty() && state.m_strRows == state.m_strColumns) state.m_strColumns = kAxisEmpty;
  if (state.m_strColumns.IsEmpty()) state.m_strColumns = kAxisEmpty;
  if (state.m_strSubrows.IsEmpty()) state.m_strSubrows = kAxisEmpty;
}

CString ChooseQuery(CPelmarisReaderDoc& doc) {
  const CString rows = doc.GetRowsAxis();
  const CString columns = doc.GetColumnsAxis();
  if (!IsEmptyAxis(rows) && !IsEmptyAxis(columns)) {
    return doc.BuildTwoAxisQuery(doc.GetRowsDimension(), rows, doc.GetColumnsDimension(), columns, true);
  }
  if (!IsEmptyAxis(rows)) return doc.BuildOneAxisQuery(doc.GetRowsDimension(), rows, true);
  if (!IsEmptyAxis(columns)) return doc.BuildOneAxisQuery(doc.GetColumnsDimension(), columns, true);
  return doc.BuildSingleCellQuery();
}

}  // namespace

GridPage BuildGridPage(const CPelmarisReaderDoc& doc, const Variant& cellset) { return GridLayout(doc, cellset).Build(); }

std::optional<CString> RefreshGridPage(CPelmarisReaderDoc& doc) {
  if (doc.GetViewType() != 1) return std::nullopt;
  doc.PromoteSubrows();
  // After a failed open no cube is left: the previous cube's numbers must not stay on show.
  if (doc.m_Dimensions.GetSize() == 0) return CString();
  NormaliseAxes(doc);
  const CString mdx = ChooseQuery(doc);
  const CellsetQueryResult query = RunCellsetQuery(doc, mdx);
  if (!query.started || query.dropped) return std::nullopt;
  if (!query.Succeeded()) {
    doc.ReportFailedQuery(mdx, query.error);
    return std::nullopt;
  }
  GridPage page;
  try {
    page = BuildGridPage(doc, query.cellset);
  } catch (const pelmaris::core::DispatchError&) {
    return std::nullopt;  // the pane keeps its page and the previous export script stays
  }
  doc.NoteStateShown();
  doc.OpenExportScript();
  for (const CString& line : page.export_lines) doc.WriteExportScriptLine(line);
  doc.CloseExportScript();
  return page.body;
}

CString MakeGridDocument(const CString& body) {
  return u"<html><head><meta charset=\"utf-8\"><style>"
         u".gray{border-width:1px;border-style:solid;border-color:#A5A5A5}.none{border-style:none}"
         u"</style></head><body bgcolor=white>" +
         body + u"</body></html>";
}

std::optional<CString> LinkCommandOf(const CString& raw_url) {
  const CString url = pelmaris::core::PercentDecode(raw_url);
  const int hash = url.Find(u'#');
  if (hash < 0) return std::nullopt;
  return url.Mid(hash + 1);
}

bool IsGridLink(const CString& command) {
  for (const char16_t* prefix : {u"rows=", u"columns=", u"rowfilter=", u"colfilter="}) {
    const CString text(prefix);
    if (command.Left(text.GetLength()) == text) return true;
  }
  return false;
}

bool RunGridLink(CPelmarisReaderDoc& doc, const CString& command) {
  auto value_after = [&command](const char16_t* prefix) -> std::optional<CString> {
    const CString text(prefix);
    if (command.Left(text.GetLength()) != text) return std::nullopt;
    return command.Mid(text.GetLength());
  };
  if (auto value = value_after(u"rows=")) {
    doc.SetRowsAxis(*value, true);
  } else if (auto value = value_after(u"columns=")) {
    doc.SetColumnsAxis(*value, true);
  } else if (auto value = value_after(u"rowfilter=")) {
    doc.SetRowsAxis(kAxisEmpty, true);
    doc.SetFilter(*value, true, true);
  } else if (auto value = value_after(u"colfilter=")) {
    doc.SetColumnsAxis(kAxisEmpty, true);
    doc.SetFilter(*value, true, true);
  } else {
    return false;
  }
  doc.UpdateAllViews(nullptr);
  return true;
}

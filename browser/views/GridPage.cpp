#include "browser/views/GridPage.h"

#include <charconv>
#include <span>
#include <string>
#include <string_view>

#include "browser/document/PelmarisReaderApp.h"
#include "browser/document/QueryWorker.h"
#include "browser/views/HtmlText.h"
#include "platform/core/dispatch.h"
#include "platform/core/long_text.h"
#include "platform/core/percent_encoding.h"


namespace {

using pelmaris::olap::mdx::Cellset;
using pelmaris::olap::mdx::CellsetCell;
using pelmaris::olap::mdx::CellsetMember;

// The empty text counts as an empty axis: a cleared state must not build "{.Children}".
bool IsEmptyAxis(const CString& axis) { return axis.IsEmpty() || axis == kAxisEmpty; }

const CellsetMember& FirstMemberOf(const Cellset& cellset, int axis, int position) {
  const auto& members = cellset.Axes()[axis].positions[position].members;
  if (members.empty()) throw pelmaris::core::DispatchError(kQueryNotRun, u"A position without members.");
  return members.front();
}

const CellsetCell& CellAt(const Cellset& cellset, std::initializer_list<int> positions) {
  const CellsetCell* cell = cellset.Item(std::span<const int>(positions.begin(), positions.size()));
  if (!cell) throw pelmaris::core::DispatchError(kQueryNotRun, u"A cell out of the result.");
  return *cell;
}

// Builds the body of one refresh off the window's thread; the rank counts the numbered rows of
// this refresh. A row's look comes from the page's style sheet (its classes), and its filter
// icon is that sheet's one picture: a table of many rows is light to load.
class GridLayout {
 public:
  GridLayout(const CPelmarisReaderDoc& doc, const Cellset& cellset, const CString& font_style)
      : doc_(doc), cellset_(cellset), font_style_(font_style), rows_axis_(doc.GetRowsAxis()), columns_axis_(doc.GetColumnsAxis()) {}

  GridPage Build() {
    script_.WorkbookLines();
    Add(u"<center>");
    const std::size_t axis_count = cellset_.Axes().size();
    if (axis_count == 0) {
      SingleValue();
    } else if (axis_count == 1) {
      OneAxis();
    } else {
      TwoAxes();
    }
    Add(u"</center>");
    script_.Line(u"objXL.Visible = True");
    return {CString(std::move(html_)), std::move(script_)};
  }

 private:
  void Add(std::u16string_view text) { html_ += text; }
  void Add(const char16_t* text) { html_ += text; }
  void Add(const CString& text) { html_ += text.Str(); }
  void AddNumber(int value) {
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    html_.append(buffer, end);
  }
  void AddHtml(const CString& text) { AppendHtmlText(html_, text); }
  // href="<page>#<command>=<encoded value>"
  void AddLink(std::u16string_view page, std::u16string_view command, const CString& value) {
    Add(u"href=\"");
    Add(page);
    Add(u"#");
    Add(command);
    Add(u"=");
    CPelmarisReaderDoc::AppendEncodedLinkValue(html_, value);
    Add(u"\"");
  }

  // WebKit moves an <a> around a <td> out of the table, so the link fills the cell instead. A
  // percentage height does not reach into a cell that spans rows: the link is laid over the
  // whole cell.
  void DrillUpCell(std::u16string_view attributes, int span, std::u16string_view more, std::u16string_view command,
                   const CString& axis) {
    Add(u"<td ");
    Add(attributes);
    AddNumber(span);
    Add(more);
    Add(u" bgcolor=");
    Add(CPelmarisReaderApp::GetColorOrange());
    Add(u"><a ");
    AddLink(u"HOME.HTM", command, GetParentMember(axis));
    Add(u" title=\"click to drill up\" style=\"position:absolute;left:0;top:0;right:0;bottom:0;cursor:pointer;\"></a></td>");
  }
  void RowsDrillUpCell(int span) {
    DrillUpCell(u"nowrap title=\"click to drill up\" style=\"position:relative;width:14px;cursor:pointer;\" align=left rowspan=",
                span, u" valign=top", u"rows", rows_axis_);
  }
  void ColumnsDrillUpCell(int span, bool bottom) {
    DrillUpCell(u"height=14 title=\"click to drill up\" style=\"position:relative;cursor:pointer;\" align=left colspan=", span,
                bottom ? u" valign=bottom" : u"", u"columns", columns_axis_);
  }

  void ValueCell(const CellsetCell& cell, std::u16string_view target) {
    Add(u"<td class=v>");
    AddHtml(cell.formatted_value);
    Add(u"</td>");
    if (!CPelmarisReaderDoc::IsNumericVariant(cell.value)) return;
    script_.ValueLine(target, CPelmarisReaderDoc::VariantToDouble(cell.value));
  }

  void SingleValue() {
    const CellsetCell* cell = cellset_.Item(0);
    if (!cell) throw pelmaris::core::DispatchError(kQueryNotRun, u"A cell out of the result.");
    Add(u"<table width=100% height=100% style=\"");
    Add(font_style_);
    Add(u"\"><tr><td bgcolor=white align=center valign=center>");
    AddHtml(cell->formatted_value);
    Add(u"</td></tr></table>");
    script_.CaptionLine(u"1,1", cell->formatted_value);
  }

  // Consecutive positions of the axis from first on whose first member is the same.
  int SpanOf(int axis, int first) const {
    const auto& positions = cellset_.Axes()[axis].positions;
    const CString& name = FirstMemberOf(cellset_, axis, first).unique_name;
    int last = first + 1;
    while (last < static_cast<int>(positions.size()) && FirstMemberOf(cellset_, axis, last).unique_name == name) ++last;
    return last - first;
  }
  bool SameAsPrevious(int axis, int position) const {
    return position > 0 &&
           FirstMemberOf(cellset_, axis, position - 1).unique_name == FirstMemberOf(cellset_, axis, position).unique_name;
  }

  // A row or column header of a member: rows of either layout, or the columns of one axis laid
  // out across. Returns the caption shown.
  CString HeaderCell(const CellsetMember& member, bool rows, int span) {
    const CString& axis = rows ? rows_axis_ : columns_axis_;
    const bool named_total = member.caption == kNamedSetTotalCaption;
    const bool total = named_total || member.unique_name == axis;
    const CString caption = named_total ? CString(u"Total") : member.caption;
    const bool drillable = !total && !doc_.IsMeasureName(member.unique_name);
    Add(rows ? u"<td class=h" : u"<td class=c");
    if (span > 1) {
      Add(u" rowspan=");
      AddNumber(span);
    }
    Add(u">");
    if (rows && !total && doc_.m_bShowRank && axis != kAxisMeasures) {
      Add(u"<span class=r>");
      AddNumber(rank_++);
      Add(u".\u00a0</span>");
    }
    // A long name wraps at a width of its own, the whole of it on hover, so that it never
    // takes the pane's width from the figures.
    const bool long_caption = caption.GetLength() > kLongCaption;
    if (long_caption) {
      Add(u"<span class=n title=\"");
      AddHtml(caption);
      Add(u"\">");
    }
    if (total) {
      Add(u"<strong>");
    } else if (drillable) {
      Add(u"<a ");
      AddLink(u"HOME2.HTM", rows ? u"rows" : u"columns", member.unique_name);
      Add(u">");
    }
    AddHtml(caption);
    if (total) {
      Add(u"</strong>");
    } else if (drillable) {
      Add(u"</a>");
    }
    if (long_caption) Add(u"</span>");
    if (!total && axis != kAxisMeasures) FilterIcon(rows ? u"rowfilter" : u"colfilter", member.unique_name);
    Add(u"</td>");
    return caption;
  }

  void FilterIcon(std::u16string_view command, const CString& member) {
    Add(u"\u00a0<a class=f ");
    AddLink(u"HOME2.HTM", command, member);
    Add(u"></a>");
  }

  void OneAxis() {
    script_.Line(u"line=1");
    const int count = static_cast<int>(cellset_.Axes()[0].positions.size());
    const bool vertical = !IsEmptyAxis(rows_axis_);
    pelmaris::core::ReserveLongText(html_, static_cast<std::size_t>(count) * kRowLength);
    script_.Reserve(static_cast<std::size_t>(count) * 3);
    Add(u"<table cellspacing=0 cellpadding=3 style=\"");
    Add(font_style_);
    Add(u"\">");
    if (!vertical) {
      if (doc_.CanDrillUpColumns()) {
        Add(u"<tr>");
        ColumnsDrillUpCell(count, true);
        Add(u"</tr>");
      }
      Add(u"<tr>");
    }
    std::u16string value_row;
    for (int position_idx = 0; position_idx < count; ++position_idx) {
      const CellsetMember& member = FirstMemberOf(cellset_, 0, position_idx);
      if (vertical) {
        Add(u"<tr>");
        if (position_idx == 0 && doc_.CanDrillUpRows()) RowsDrillUpCell(count);
      }
      const bool named_total = member.caption == kNamedSetTotalCaption;
      script_.CaptionLine(u"line,1", named_total ? CString(u"Total") : member.caption);
      if (!SameAsPrevious(0, position_idx)) HeaderCell(member, vertical, SpanOf(0, position_idx));
      const CellsetCell& cell = CellAt(cellset_, {position_idx});
      if (vertical) {
        ValueCell(cell, u"line,2");
        Add(u"</tr>");
      } else {
        // The values make the row below the headers.
        std::swap(html_, value_row);
        ValueCell(cell, u"line,2");
        std::swap(html_, value_row);
      }
      script_.Line(u"line=line+1");
    }
    if (!vertical) {
      Add(u"</tr><tr>");
      Add(std::u16string_view(value_row));
      Add(u"</tr>");
    }
    Add(u"</table>");
  }

  void ColumnHeaderRow(int column_count, std::u16string_view corner) {
    Add(u"<tr>");
    Add(corner);
    script_.Line(u"col=2");
    for (int column_idx = 0; column_idx < column_count; ++column_idx) {
      const CellsetMember& member = FirstMemberOf(cellset_, 0, column_idx);
      const bool total = member.unique_name == columns_axis_;
      const bool linked = !total && !doc_.IsMeasureName(member.unique_name);
      Add(u"<td class=c>");
      if (total) {
        Add(u"<strong>");
      } else if (linked) {
        Add(u"<a ");
        AddLink(u"HOME2.HTM", u"columns", member.unique_name);
        Add(u">");
      }
      AddHtml(member.caption);
      script_.CaptionLine(u"1,col", member.caption);
      script_.Line(u"col=col+1");
      if (total) {
        Add(u"</strong>");
      } else if (linked) {
        Add(u"</a>");
      }
      if (!total && columns_axis_ != kAxisMeasures) FilterIcon(u"colfilter", member.unique_name);
      Add(u"</td>");
    }
    Add(u"</tr>");
  }

  void TwoAxes() {
    script_.Line(u"line=2");
    const int column_count = static_cast<int>(cellset_.Axes()[0].positions.size());
    const int row_count = static_cast<int>(cellset_.Axes()[1].positions.size());
    pelmaris::core::ReserveLongText(html_, static_cast<std::size_t>(row_count) * (kRowLength + static_cast<std::size_t>(column_count) * kCellLength));
    script_.Reserve(static_cast<std::size_t>(row_count + 1) * (3 + 2 * static_cast<std::size_t>(column_count)));
    Add(u"<table cellspacing=0 cellpadding=2 style=\"");
    Add(font_style_);
    Add(u"\" bgcolor=darkgray>");
    const std::u16string_view blank = u"<td class=\"none\" bgcolor=white></td>";
    const std::u16string corner = doc_.CanDrillUpRows() ? std::u16string(blank) + std::u16string(blank) : std::u16string(blank);
    if (doc_.CanDrillUpColumns()) {
      Add(u"<tr>");
      Add(std::u16string_view(corner));
      ColumnsDrillUpCell(column_count, false);
      Add(u"</tr>");
    }
    ColumnHeaderRow(column_count, corner);
    for (int row_idx = 0; row_idx < row_count; ++row_idx) {
      script_.Line(u"col=2");
      Add(u"<tr>");
      if (row_idx == 0 && doc_.CanDrillUpRows()) RowsDrillUpCell(row_count);
      if (!SameAsPrevious(1, row_idx)) {
        script_.CaptionLine(u"line,1", HeaderCell(FirstMemberOf(cellset_, 1, row_idx), true, SpanOf(1, row_idx)));
      }
      for (int column_idx = 0; column_idx < column_count; ++column_idx) {
        ValueCell(CellAt(cellset_, {column_idx, row_idx}), u"line,col");
        script_.Line(u"col=col+1");
      }
      Add(u"</tr>");
      script_.Line(u"line=line+1");
    }
    Add(u"</table>");
  }

  // About what a row header and a value cell take: a long table's text grows without copies.
  // Names up to this many characters stand whole on one line.
  static constexpr int kLongCaption = 60;
  static constexpr std::size_t kRowLength = 200;
  static constexpr std::size_t kCellLength = 40;

  const CPelmarisReaderDoc& doc_;
  const Cellset& cellset_;
  const CString& font_style_;
  const CString rows_axis_;
  const CString columns_axis_;
  std::u16string html_;
  ExportScript script_;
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

CString GridFontStyle() {
  return u"font-family:" + HtmlText(CPelmarisReaderApp::GetFontFamilySetting()) + u";font-size:" +
         HtmlText(CPelmarisReaderApp::GetFontSizeSetting()) + u"pt;border-style:none; border-collapse:collapse";
}

GridPage BuildGridPage(const CPelmarisReaderDoc& doc, const Cellset& cellset, const CString& font_style) {
  return GridLayout(doc, cellset, font_style).Build();
}

std::optional<CString> RefreshGridPage(CPelmarisReaderDoc& doc, std::string* body_utf8,
                                       const std::function<void(const CString& mdx)>& asking) {
  if (doc.GetViewType() != 1) return std::nullopt;
  doc.PromoteSubrows();
  // After a failed open no cube is left: the previous cube's numbers must not stay on show.
  if (doc.m_Dimensions.GetSize() == 0) return CString();
  NormaliseAxes(doc);
  const CString mdx = ChooseQuery(doc);
  if (asking) asking(mdx);
  const CString font_style = GridFontStyle();
  GridPage page;
  CellsetQueryResult query;
  try {
    query = RunCellsetQuery(doc, mdx, [&](const Cellset& cellset) {
      page = BuildGridPage(doc, cellset, font_style);
      if (body_utf8) *body_utf8 = page.body.ToUtf8();
    });
  } catch (const pelmaris::core::DispatchError&) {
    return std::nullopt;  // the pane keeps its page and the previous export script stays
  }
  if (!query.started || query.dropped) return std::nullopt;
  if (!query.Succeeded()) {
    doc.ReportFailedQuery(mdx, query.error);
    return std::nullopt;
  }
  doc.NoteStateShown();
  doc.OpenExportScript();
  page.export_script.WriteTo(doc);
  doc.CloseExportScript();
  return std::move(page.body);
}

namespace {

CString GridDocumentHead(int page_number) {
  const CString cell = u"{border:1px solid #A5A5A5;background:#";
  CString head;
  head.Format(u"<html><head><meta charset=\"utf-8\"><title>%d</title><style>", page_number);
  head += u".gray{border-width:1px;border-style:solid;border-color:#A5A5A5}.none{border-style:none}"
          u"td.h" + cell + CPelmarisReaderApp::GetColorLightGray() + u"}td.c" + cell +
          CPelmarisReaderApp::GetColorLightBlue() + u"}td.v" + cell + CPelmarisReaderApp::GetColorWhite() +
          u";text-align:right;white-space:nowrap}a{color:#" + CPelmarisReaderApp::GetColorBlue() +
          u"}.r{color:#505050}"
          u"a.f{display:inline-block;width:13px;height:10px;background:url(smallfilter.gif)}"
          u".n{display:inline-block;max-width:30em;overflow-wrap:anywhere;vertical-align:top}"
          u"</style></head><body bgcolor=white>";
  return head;
}

constexpr const char16_t* kGridDocumentTail = u"</body></html>";

}  // namespace

CString MakeGridDocument(const CString& body, int page_number) {
  CString document = GridDocumentHead(page_number);
  pelmaris::core::ReserveLongText(document.Str(), static_cast<std::size_t>(document.GetLength() + body.GetLength() + 14));
  document += body;
  document += kGridDocumentTail;
  return document;
}

std::string MakeGridDocument(const std::string& body_utf8, int page_number) {
  const std::string head = GridDocumentHead(page_number).ToUtf8();
  const std::string tail = CString(kGridDocumentTail).ToUtf8();
  std::string document;
  pelmaris::core::ReserveLongText(document, head.size() + body_utf8.size() + tail.size());
  return document.append(head).append(body_utf8).append(tail);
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
    // One click, one history entry: the axis is cleared as part of setting the filter.
    doc.SetRowsAxis(kAxisEmpty, false);
    doc.SetFilter(*value, true, true);
  } else if (auto value = value_after(u"colfilter=")) {
    doc.SetColumnsAxis(kAxisEmpty, false);
    doc.SetFilter(*value, true, true);
  } else {
    return false;
  }
  doc.UpdateAllViews(nullptr);
  return true;
}

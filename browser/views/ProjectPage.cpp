/*
 * Builds the HTML of the field list and carries out the commands its links send back. Each link
 * puts a command after HOME.HTM#, a name that may be followed by an encoded value. RunProjectLink
 * matches the name against kProjectPrefixes, hands the rest to RunCommand and refreshes the views
 * when that returns true. The state lives in the document: the page is drawn from its axes,
 * filters, measure and view type, and the commands change them there. A new command therefore
 * needs a link, an entry in kProjectPrefixes and a branch in RunCommand, spelled alike in all
 * three.
 */
#include "browser/views/ProjectPage.h"

#include <cwchar>
#include <filesystem>
#include <optional>

#include "browser/document/PelmarisReaderApp.h"
#include "browser/views/FilterDlg.h"
#include "browser/views/HtmlText.h"

namespace {

CString Num(long long value) {
  CString text;
  text.Format(u"%lld", value);
  return text;
}

CString FontStyle() {
  return u"font-family:" + HtmlText(CPelmarisReaderApp::GetFontFamilySetting()) + u";font-size:" +
         HtmlText(CPelmarisReaderApp::GetFontSizeSetting()) + u"pt;";
}

CString TableStart() {
  // The table has no borders: its dark background shows through the one-pixel cell spacing as grid
  // lines, so every cell must set its own bgcolor.
  return u"<table style=\"" + FontStyle() + u"\" bgcolor=\"DarkGray\" width=100% border=0 cellspacing=1 cellpadding=2>";
}

// Inserts its texts unescaped, so a member name in the command must go through Encoded first, and
// the title must hold no quotes or markup.
CString IconLink(const CString& command, const CString& title, const CString& image) {
  return u"<a href=\"HOME.HTM#" + command + u"\"><img title=\"" + title + u"\" src=\"" + image + u"\" border=0></a>";
}

CString Encoded(const CString& value) { return CPelmarisReaderDoc::EncodeLinkValue(value); }

CString MeasuresTable(const CPelmarisReaderDoc& doc) {
  const CString rows = doc.GetRowsAxis();
  const CString columns = doc.GetColumnsAxis();
  CString color = u"F0F0F0";
  if (rows == kAxisMeasures) color = CPelmarisReaderApp::GetColorLightGray();
  if (columns == kAxisMeasures) color = CPelmarisReaderApp::GetColorLightBlue();
  CString html = TableStart() + u"<tr><td width=100% bgcolor=\"" + color + u"\"><strong>Measures</strong></td>";
  CString span = u"1";
  // Becomes true when a selected icon is shown for the measures. No single measure is current
  // then, so the list below highlights none and leaves each name a link.
  bool placed = false;
  // The axis icons need at least two measures and view type 1. They add two cells to the heading,
  // so the rows below must span three columns instead of one.
  if (doc.m_MeasureNames.GetSize() > 1 && doc.GetViewType() == 1) {
    span = u"3";
    const CString cell = u"<td bgcolor=\"" + color + u"\">";
    if (rows == kAxisMeasures) {
      html += cell + IconLink(u"norows", u"remove as row dimension", u"rowselected.gif") + u"</td>";
      placed = true;
    } else {
      html += cell + IconLink(u"rows=##measures##", u"set as Row dimension", u"row.gif") + u"</td>";
    }
    if (columns == kAxisMeasures) {
      html += cell + IconLink(u"nocolumns", u"remove as column/series dimension", u"colselected.gif") + u"</td>";
      placed = true;
    } else {
      html += cell + IconLink(u"columns=##measures##", u"set as column dimension", u"col.gif") + u"</td>";
    }
  }
  html += u"</tr>";
  for (int measure_idx = 0; measure_idx < doc.m_MeasureNames.GetSize(); ++measure_idx) {
    const CString name = HtmlText(doc.m_MeasureNames[measure_idx]);
    if (measure_idx == doc.GetMeasureIndex() && !placed) {
      html += u"<tr><td colspan=" + span + u" bgcolor=\"" + CPelmarisReaderApp::GetColorLightYellow() + u"\">" + name +
              u"</td></tr>";
    } else {
      html += u"<tr><td colspan=" + span + u" bgcolor=\"white\"><a style=\"color:blue\" href=\"HOME.HTM#measure=" +
              Encoded(Num(measure_idx)) + u"\">" + name + u"</a></td></tr>";
    }
  }
  return html + u"</table><BR><BR>";
}

struct DimensionRow {
  CString color = u"white";
  CString path_member;  // whose drill path the name cell shows; empty for none
};

DimensionRow RowLook(const CPelmarisReaderDoc& doc, const CDimension* dimension, int filter, const CDimension* rows,
                     const CDimension* columns, const CDimension* subrows) {
  // The index is 0 or more only for a dimension on none of the axes passed in, so testing it first
  // hides no axis color. A dimension without any role keeps the defaults, white and no path.
  if (filter >= 0) return {CPelmarisReaderApp::GetColorLightYellow(), doc.GetFilterMember(filter)};
  if (dimension == rows) return {CPelmarisReaderApp::GetColorLightGray(), doc.GetRowsAxis()};
  if (dimension == columns) return {CPelmarisReaderApp::GetColorLightBlue(), doc.GetColumnsAxis()};
  if (dimension == subrows) return {u"lightblue", doc.GetSubrowsAxis()};
  return {};
}

CString NameCell(CPelmarisReaderDoc& doc, const CDimension& dimension, const DimensionRow& look) {
  CString html = u"<tr><td width=100% bgcolor=\"" + look.color + u"\">" + HtmlText(dimension.m_strName);
  if (look.path_member.IsEmpty()) return html + u"</td>";
  CStringArray path;
  doc.GetMemberPath(look.path_member, path, true);
  CStringArray captions;
  if (path.GetSize() > 0) doc.QueryMemberCaptions(path, captions);
  // The first caption is left out, as the dimension's name stands at the top instead. The others
  // are indented by their position: All Stores, USA, CA gives USA after one space and CA after
  // two. With no captions the cell shows just the name.
  for (int line_idx = 1; line_idx < captions.GetSize(); ++line_idx) {
    html += u"<BR>";
    for (int indent = 0; indent < line_idx; ++indent) html += u"&nbsp;";
    html += HtmlText(captions[line_idx]);
  }
  return html + u"</td>";
}

CString DimensionsTable(CPelmarisReaderDoc& doc) {
  const int view_type = doc.GetViewType();
  // A row has a name, a rows and a filter cell, three in all. View types 1 and 3 add a columns
  // cell, so there the heading must span four.
  CString html = TableStart() + u"<tr><td width=100% colspan=" + (view_type == 2 ? u"3" : u"4") +
                 u" bgcolor=\"#F0F0F0\"><strong>Dimensions</strong></td></tr>";
  const CDimension* rows = doc.GetRowsDimension();
  // With null here no row matches the columns in view type 2, so a dimension lying there gets
  // neither the columns color nor its path.
  const CDimension* columns = view_type == 2 ? nullptr : doc.GetColumnsDimension();
  const CDimension* subrows = doc.GetSubrowsDimension();
  const CString word = view_type == 3 ? u"Serie" : u"Column";
  for (int dimension_idx = 0; dimension_idx < doc.m_Dimensions.GetSize(); ++dimension_idx) {
    const CDimension* dimension = doc.m_Dimensions.GetAt(dimension_idx);
    const CString unique_name = dimension->GetUniqueName();
    const int filter = FindFilterOfDimension(doc, dimension, rows, columns, subrows);
    const DimensionRow look = RowLook(doc, dimension, filter, rows, columns, subrows);
    const CString cell = u"<td bgcolor=\"" + look.color + u"\">";
    html += NameCell(doc, *dimension, look);
    html += cell;
    if (dimension == rows) {
      // The remove link carries the member now on the axis rather than the dimension's name,
      // because with CTRL held ChooseAxisMember opens the dialog on that member.
      html += IconLink(u"removerows=" + Encoded(doc.GetRowsAxis()), u"remove as Row dimension (hold CTRL key to modify)",
                       u"rowselected.gif");
    } else {
      html += IconLink(u"rows=" + Encoded(unique_name), u"set as Row dimension", u"row.gif");
    }
    html += u"</td>";
    if (view_type == 1 || view_type == 3) {
      html += cell;
      if (dimension == columns) {
        html += IconLink(u"removecolumns=" + Encoded(doc.GetColumnsAxis()),
                         u"remove as " + word + u" dimension (hold CTRL key to modify)", u"colselected.gif");
      } else {
        html += IconLink(u"columns=" + Encoded(unique_name), u"set as " + word + u" dimension", u"col.gif");
      }
      html += u"</td>";
    }
    html += cell;
    if (filter < 0) {
      html += IconLink(u"filter=" + Encoded(unique_name), u"set as filter", u"filter.gif");
    } else {
      // The unique name is enough here: EditFilter and DeleteFilter find the filter, and with it
      // the member, through the dimension.
      html += IconLink(u"deletefilter=" + Encoded(unique_name), u"remove filter (hold CTRL key to modify)",
                       u"filterselected.gif");
    }
    html += u"</td></tr>";
  }
  return html + u"</table><BR><BR>";
}

CString SwitchLink(const CPelmarisReaderDoc& doc) {
  // No link unless both axes are taken, so the link is never offered for a swap with an empty
  // axis.
  if (doc.GetRowsAxis() == kAxisEmpty || doc.GetColumnsAxis() == kAxisEmpty) return {};
  const int view_type = doc.GetViewType();
  if (view_type == 2) return {};
  return u"<a href=\"HOME.HTM#switch\" style=\"" + FontStyle() + u"color:" + CPelmarisReaderApp::GetColorBlue() + u";\">" +
         (view_type == 3 ? u"switch bars and series" : u"switch columns and rows") + u"</a><BR><BR>";
}

CString Footer(const CPelmarisReaderDoc& doc) {
  std::error_code error;
  const auto size = std::filesystem::file_size(std::filesystem::path(doc.GetPathName().ToUtf8()), error);
  // The error_code overload reports a missing or unreadable file here instead of throwing, and the
  // footer is then left out.
  if (error) return {};
  // The size is in whole kilobytes, rounded down: 2500 bytes show as 2K.
  return u"<div style=\"" + FontStyle() + u"color:#A0A0A0;word-break:break-all;\"><strong>" + HtmlText(doc.GetPathName()) + u"</strong><BR>" +
         Num(static_cast<long long>(size / 1024)) + u"K</div><BR>";
}

// The member dialog of "removerows=" / "removecolumns=" with CTRL held.
void ChooseAxisMember(CPelmarisReaderDoc& doc, const CString& value, bool rows) {
  const int view_type = doc.GetViewType();
  CString title;
  if (rows) {
    title = view_type == 3 ? u"Bars" : view_type == 2 ? u"Series" : u"Rows";
  } else {
    title = view_type == 3 ? u"Series" : u"Columns";
  }
  CFilterDlg dialog(&doc, doc.FindDimensionOfMember(value), title, 0);
  dialog.m_strInitialMember = value;
  // Cancel returns before either setter, so the axis stays as it was.
  if (RunModal(dialog) != IDOK) return;
  if (rows) {
    doc.SetRowsAxis(dialog.m_strSelectedMember, true);
  } else {
    doc.SetColumnsAxis(dialog.m_strSelectedMember, true);
  }
  // Refreshes here because RunCommand returns false after this call, whether the dialog was
  // confirmed or cancelled.
  doc.UpdateAllViews(nullptr);
}

int FirstFilterOn(const CPelmarisReaderDoc& doc, const CDimension* dimension) {
  for (int filter_idx = 0; filter_idx < doc.GetFilterCount(); ++filter_idx) {
    // A filter is known by its member, so the dimension is looked up for each one and compared by
    // pointer. The pointer passed in must therefore come from the same document.
    if (doc.FindDimensionOfMember(doc.GetFilterMember(filter_idx)) == dimension) return filter_idx;
  }
  return -1;
}

bool DeleteFilter(CPelmarisReaderDoc& doc, const CString& value, bool ctrl_held) {
  if (ctrl_held) return EditFilter(doc, value);
  const int filter = FirstFilterOn(doc, doc.FindDimensionOfMember(value));
  // Nothing was removed, so the caller is told to skip the refresh.
  if (filter < 0) return false;
  doc.RemoveFilter(filter);
  return true;
}

// Runs one command; false when the views need no refresh.
bool RunCommand(CPelmarisReaderDoc& doc, const CString& name, const CString& value, bool ctrl_held) {
  if (name == u"measure=") {
    // wcstol gives 0 for text that does not begin with a number, so such a value is passed on as
    // index 0.
    doc.SetMeasureIndex(static_cast<int>(std::wcstol(value.ToWide().c_str(), nullptr, 10)), true);
  } else if (name == u"rows=") {
    doc.SetRowsAxis(value, true);
  } else if (name == u"columns=") {
    doc.SetColumnsAxis(value, true);
  } else if (name == u"nocolumns") {
    doc.SetColumnsAxis(kAxisEmpty, true);
  } else if (name == u"norows") {
    doc.SetRowsAxis(kAxisEmpty, true);
  } else if (name == u"switch") {
    // Saved first, because the next call replaces the columns axis and the rows axis still has to
    // receive the old value.
    const CString former_columns = doc.GetColumnsAxis();
    doc.SetColumnsAxis(doc.GetRowsAxis(), true);
    doc.SetRowsAxis(former_columns, true);
  } else if (name == u"removerows=" || name == u"removecolumns=") {
    const bool rows = name == u"removerows=";
    if (ctrl_held) {
      ChooseAxisMember(doc, value, rows);
      return false;  // refreshed there when something changed
    }
    rows ? doc.SetRowsAxis(kAxisEmpty, true) : doc.SetColumnsAxis(kAxisEmpty, true);
  } else if (name == u"deletefilter=") {
    return DeleteFilter(doc, value, ctrl_held);
  } else if (name == u"filter=") {
    return EditFilter(doc, value);
  }
  return true;
}

}  // namespace

int FindFilterOfDimension(const CPelmarisReaderDoc& doc, const CDimension* dimension, const CDimension* rows,
                          const CDimension* columns, const CDimension* subrows) {
  if (dimension == rows || dimension == columns || dimension == subrows) return -1;
  return FirstFilterOn(doc, dimension);
}

CString BuildProjectPage(CPelmarisReaderDoc& doc) {
  CString html;
  // Without a path these three parts are left out. Footer then adds nothing either, as the size of
  // an empty path cannot be read, so the whole result is empty.
  if (!doc.GetPathName().IsEmpty()) html = MeasuresTable(doc) + DimensionsTable(doc) + SwitchLink(doc);
  return html + Footer(doc);
}

CString MakeProjectDocument(const CString& body) {
  return u"<html><head><meta charset=\"utf-8\"></head><body bgcolor=white>" + body + u"</body></html>";
}

bool EditFilter(CPelmarisReaderDoc& doc, const CString& dimension_name) {
  CDimension* dimension = doc.FindDimensionOfMember(dimension_name);
  CFilterDlg dialog(&doc, dimension, u"Filter", 1);
  const int existing = FirstFilterOn(doc, dimension);
  if (existing >= 0) dialog.m_strInitialMember = doc.GetFilterMember(existing);
  if (RunModal(dialog) != IDOK) return false;
  const CString member = dialog.m_strSelectedMember;
  CDimension* chosen = doc.FindDimensionOfMember(member);
  // Choosing the dimension itself means no restriction: an existing filter is dropped and no new
  // one is set. Any other member replaces the existing filter or adds one.
  const bool top = chosen && member == chosen->GetUniqueName();
  // Looked up again for the dimension of the chosen member instead of reusing the earlier index,
  // so the change follows the dialog's result.
  const int filter = FirstFilterOn(doc, chosen);
  // One history entry for the whole change, never a state with the dimension on an axis and
  // in a filter at once: the axis gives way first, without an entry of its own.
  const bool on_axis = chosen && (chosen == doc.GetRowsDimension() || chosen == doc.GetColumnsDimension());
  // on_axis had to be read before these two calls, because they empty the very axes it asks about.
  if (chosen && chosen == doc.GetRowsDimension()) doc.SetRowsAxis(kAxisEmpty, false);
  if (chosen && chosen == doc.GetColumnsDimension()) doc.SetColumnsAxis(kAxisEmpty, false);
  if (filter >= 0) {
    top ? doc.RemoveFilter(filter) : doc.ReplaceFilter(filter, member, dialog.m_bHasPrevious, dialog.m_bHasNext);
  } else if (!top) {
    doc.SetFilter(member, dialog.m_bHasPrevious, dialog.m_bHasNext);
  } else if (on_axis) {
    // Reached when, say, the dimension lay on the rows axis without a filter and its top was
    // chosen. The axis was cleared without an entry and no filter call follows, so the entry is
    // pushed here; otherwise the change would be missing from the history.
    doc.PushHistory();
  }
  return true;
}

// Compared in this order; the value is the rest of the command.
constexpr const char16_t* kProjectPrefixes[] = {u"measure=", u"rows=",          u"columns=",      u"nocolumns",
                                                u"norows",   u"switch",         u"removerows=",   u"removecolumns=",
                                                u"deletefilter=", u"filter="};

std::optional<CString> ProjectPrefixOf(const CString& command) {
  for (const char16_t* prefix : kProjectPrefixes) {
    const CString name(prefix);
    // Only the start of the command is compared: rows=[Store] gives rows= and leaves [Store] as
    // the value. No entry begins with another one, so the order does not affect the result; an
    // entry that extends an existing one would have to come before it.
    if (command.Left(name.GetLength()) == name) return name;
  }
  return std::nullopt;
}

bool IsProjectLink(const CString& command) { return ProjectPrefixOf(command).has_value(); }

bool RunProjectLink(CPelmarisReaderDoc& doc, const CString& command, bool ctrl_held) {
  const std::optional<CString> name = ProjectPrefixOf(command);
  if (!name) return false;
  // The result says whether the command belongs to the field list, not whether anything changed: a
  // cancelled dialog skips the refresh but still returns true.
  if (RunCommand(doc, *name, command.Mid(name->GetLength()), ctrl_held)) doc.UpdateAllViews(nullptr);
  return true;
}

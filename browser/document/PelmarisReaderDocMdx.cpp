// The MDX texts of the views and the unique-name functions that need the cube's dimensions.
// Every literal piece, line break and blank is part of what the views and the dashboard expect.
#include <array>

#include "browser/document/PelmarisReaderDoc.h"
#include "platform/olap/mdx/bracket_name.h"
#include "platform/olap/mdx/leaf_flags_query.h"

using pelmaris::olap::mdx::BracketName;

namespace {

// Turns the pivot state into MDX text for one axis, two axes or a single cell, from shared pieces
// for sets, tuples and the slicer. When a top function or a sort is active, the set is defined in
// a WITH clause under this name and the axis refers to it by that name. Filters narrow the result
// through the slicer and, for ranking, through the tuple; those on an axis dimension are left out.
// The axis builders call LoadLeafFlags for their axis values before composing any text.
constexpr const char16_t* kNamedSet = u"[__MY07AZE458SET__]";
constexpr const char16_t* kTotalMember = u"[__TOTSD323SF243AL__]";

constexpr std::array<const char16_t*, 6> kTopFunctions{u"TopCount",    u"TopPercent",    u"TopSum",
                                                       u"BottomCount", u"BottomPercent", u"BottomSum"};

// Digits with at most one decimal point between digits: nothing else may reach the query.
bool IsPlainNumber(const CString& text) {
  // "10" and "2.5" pass; ".5", "5.", "1.2.3", "-1" and an empty text do not.
  const int length = text.GetLength();
  int digits = 0;
  int point = -1;
  for (int index = 0; index < length; ++index) {
    const char16_t ch = text[index];
    if (ch >= u'0' && ch <= u'9') {
      ++digits;
    } else if (ch == u'.' && point < 0 && index > 0 && index + 1 < length) {
      point = index;
    } else {
      return false;
    }
  }
  return digits > 0;
}

}  // namespace

CDimension* CPelmarisReaderDoc::FindDimensionOfMember(const CString& member) const {
  const CString name = GetDimensionNameOfMember(member);
  if (name.IsEmpty()) return nullptr;
  // The part is still escaped; catalog names are not.
  CString unescaped = name;
  // A dimension written as [Sales]]EU] is looked up as Sales]EU.
  unescaped.Replace(u"]]", u"]");
  return m_Dimensions.FindByName(unescaped);
}

// Climbs from the member to its topmost ancestor, inserting each at the front, so the path reads
// from top to bottom. Entries already in the array end up behind it, so callers pass an empty one.
void CPelmarisReaderDoc::GetMemberPath(const CString& member, CStringArray& path, bool fold) const {
  if (member.IsEmpty()) return;
  path.InsertAt(0, member);
  for (CString parent = GetParentMember(member); !parent.IsEmpty(); parent = GetParentMember(parent)) {
    path.InsertAt(0, parent);
  }
  if (!fold || path.GetSize() <= 1) return;
  // Folding merges the dimension and its all member into one step: [Time], [Time].[All],
  // [Time].[All].[2024] becomes the dimension's unique name followed by [Time].[All].[2024]. If
  // the second entry is not the all member, the path stays as it is.
  const CDimension* dimension = FindDimensionOfMember(path[0]);
  if (!dimension || dimension->m_strAllMember != GetMemberShortName(path[1])) return;
  path.RemoveAt(1);
  path.SetAt(0, dimension->GetUniqueName());
}

CDimension* CPelmarisReaderDoc::DimensionOfAxis(const CString& value) const {
  CStringArray path;
  GetMemberPath(value, path, true);
  return path.IsEmpty() ? nullptr : FindDimensionOfMember(path[0]);
}

CString CPelmarisReaderDoc::MeasureName() const {
  const int index = m_State.m_nMeasure;
  // A favorite saved for a cube with more measures must not point outside the list.
  if (index >= 0 && index < m_MeasureNames.GetSize()) return m_MeasureNames[index];
  // With three measures, index 5 gives the first name; with none, the result is empty.
  return m_MeasureNames.IsEmpty() ? CString() : m_MeasureNames[0];
}

// The function and its argument are pasted into the query unquoted, so only a listed name, matched
// with case, and a plain number get through. Otherwise the result is empty, which the builders
// treat as no top function, leaving the sort to apply.
CString CPelmarisReaderDoc::EffectiveTopFunction() const {
  const CString& function = m_State.m_strTopFunction;
  for (const char16_t* known : kTopFunctions) {
    if (function == known) return IsPlainNumber(m_State.m_strTopArgument) ? function : CString();
  }
  return {};
}

CString CPelmarisReaderDoc::MeasuresList() const {
  CString list;
  for (int measure_idx = 0; measure_idx < m_MeasureNames.GetSize(); ++measure_idx) {
    if (measure_idx > 0) list += u",";
    list += u"[Measures]." + BracketName(m_MeasureNames[measure_idx]);
  }
  return list;
}

// Builds the cell by which the axis members are ranked or ordered. The axis dimension's own filter
// is skipped because the set's members supply that coordinate; the other axis supplies its
// coordinate through other_value. A filter whose dimension is not found is skipped too.
CString CPelmarisReaderDoc::Tuple(const CDimension* axis_dimension, const CDimension* other_dimension,
                                  const CString& other_value) const {
  CString tuple = u"([Measures]." + BracketName(MeasureName());
  if (other_dimension && other_value != kAxisEmpty) tuple += u"," + other_value;
  for (const auto& filter : m_State.m_Filters) {
    const CDimension* dimension = FindDimensionOfMember(filter->m_strMember);
    if (dimension && dimension != axis_dimension && dimension != other_dimension) tuple += u", " + filter->m_strMember;
  }
  return tuple + u")";
}

CString CPelmarisReaderDoc::BuildNamedSetClause(const CDimension* axis_dimension, const CString& axis_value,
                                                const CDimension* other_dimension, const CString& other_value) const {
  // A top set needs the axis dimension for its total member.
  const CString top = axis_dimension ? EffectiveTopFunction() : CString();
  // The builders test the same condition before they refer to the named set; if the two tests
  // differed, a query could use a set that is never defined.
  if (top.IsEmpty() && m_State.m_nSort == 0) return {};
  CString text = u"WITH\r\nSET " + CString(kNamedSet) + u" AS '";
  // A top function takes precedence over the sort, so the set is either ranked or ordered, not
  // both.
  if (!top.IsEmpty()) {
    text += top + u"(" + axis_value + u".Children" + u"," + m_State.m_strTopArgument + u"," +
            Tuple(axis_dimension, other_dimension, other_value) + u")";
  } else {
    text += u"\r\nOrder( {" + axis_value + u".Children}," + Tuple(axis_dimension, other_dimension, other_value) + u"," +
            (m_State.m_nSort > 0 ? u"ASC" : u"DESC") + u")";
  }
  text += u"'";
  // With a top function the total must cover only the members that were kept, so it is an
  // aggregate of the set. A sort keeps all children, so there the builders use the axis value
  // itself as the total.
  if (!top.IsEmpty()) {
    text += u"\r\nMEMBER " + BracketName(axis_dimension->m_strName) + u"." + kTotalMember + u" as 'Aggregate(" +
            kNamedSet + u")'";
  }
  return text;
}

// For [Time].[All] with a total and no empty cells this gives NON EMPTY
// {[Time].[All].Children,[Time].[All]}.
CString CPelmarisReaderDoc::ChildrenSet(const CString& value, bool total, bool non_empty) {
  CString set = non_empty ? CString(u"NON EMPTY ") : CString();
  set += u"{" + value + u".Children";
  if (total) set += u"," + value;
  return set + u"}";
}

CString CPelmarisReaderDoc::BuildOneAxisQuery(const CDimension* axis_dimension, const CString& axis_value, bool total) {
  LoadLeafFlags(axis_value);
  const CString cube = BracketName(m_strCubeName);
  // With measures on the axis all of them are listed, so no single measure goes into the slicer,
  // and top, sort and total do not apply.
  if (axis_value == kAxisMeasures) {
    return u"SELECT\r\n{" + MeasuresList() + u"} ON 0\r\nFROM " + cube + Slicer(CString(), axis_dimension, axis_dimension);
  }
  const bool hide_empty = !m_State.m_bShowEmptyCells;
  const CString top = axis_dimension ? EffectiveTopFunction() : CString();
  CString text;
  if (!top.IsEmpty() || m_State.m_nSort != 0) {
    text = BuildNamedSetClause(axis_dimension, axis_value, nullptr, kAxisEmpty) + u"\r\nSELECT\r\n";
    // NON EMPTY is added to a sorted set but not to a top set, which matches the empty cells
    // command being disabled while a top function is set.
    if (top.IsEmpty() && hide_empty) text += u"NON EMPTY ";
    text += u"{" + CString(kNamedSet);
    if (total) text += u"," + (top.IsEmpty() ? axis_value : CString(kTotalMember));
    text += u"} ON 0\r\n";
  } else {
    text = u"SELECT\r\n" + ChildrenSet(axis_value, total, hide_empty) + u" ON 0\r\n";
  }
  text += u" FROM " + cube;
  return text + Slicer(u"[Measures]." + BracketName(MeasureName()), axis_dimension, axis_dimension);
}

CString CPelmarisReaderDoc::BuildTwoAxisQuery(const CDimension* rows_dimension, const CString& rows_value,
                                              const CDimension* columns_dimension, const CString& columns_value,
                                              bool total) {
  LoadLeafFlags(rows_value);
  LoadLeafFlags(columns_value);
  const bool measures_on_axis = rows_value == kAxisMeasures || columns_value == kAxisMeasures;
  const bool hide_empty = !m_State.m_bShowEmptyCells;
  const CString top = rows_dimension ? EffectiveTopFunction() : CString();
  // Ranking and sorting apply to the rows only. They are left out when measures stand on an axis,
  // because the ranking tuple names just one measure.
  const bool set_on_rows = !measures_on_axis && (!top.IsEmpty() || m_State.m_nSort != 0);
  CString text;
  if (set_on_rows) text = BuildNamedSetClause(rows_dimension, rows_value, columns_dimension, columns_value) + u"\r\n";
  text += u"SELECT\r\n";
  text += columns_value != kAxisMeasures ? ChildrenSet(columns_value, total, hide_empty) : u"{" + MeasuresList() + u"}";
  text += u" ON 0,\r\n";
  if (rows_value == kAxisMeasures) {
    text += u"{" + MeasuresList() + u"}";
  } else if (set_on_rows) {
    if (top.IsEmpty() && hide_empty) text += u"NON EMPTY ";
    text += u"{" + CString(kNamedSet);
    if (total) text += u"," + (top.IsEmpty() ? rows_value : CString(kTotalMember));
    text += u"}";
  } else {
    text += ChildrenSet(rows_value, total, hide_empty);
  }
  text += u" ON 1\r\nFROM " + BracketName(m_strCubeName);
  // MDX does not accept a hierarchy on an axis and in the slicer at once, so the measure is
  // dropped here when the measures are on an axis.
  return text + Slicer(measures_on_axis ? CString() : u"[Measures]." + BracketName(MeasureName()), rows_dimension,
                       columns_dimension);
}

// Every filter off the axes goes into the slicer, whatever stands on them: measures on an axis
// only leave the measure out.
CString CPelmarisReaderDoc::Slicer(CString where, const CDimension* first_axis, const CDimension* second_axis) const {
  for (const auto& filter : m_State.m_Filters) {
    const CDimension* dimension = FindDimensionOfMember(filter->m_strMember);
    if (dimension == first_axis || dimension == second_axis) continue;
    if (!where.IsEmpty()) where += u", ";
    where += filter->m_strMember;
  }
  // With nothing to restrict, the whole clause is left out, since an empty pair of parentheses
  // would not be a valid slicer.
  return where.IsEmpty() ? CString() : u"\r\nWHERE\r\n(" + where + u")";
}

CString CPelmarisReaderDoc::BuildLeafFlagsQuery(const CString& member) const {
  return pelmaris::olap::mdx::LeafFlagsQuery(member, m_strCubeName);
}

// With no axes, every filter applies and the query yields one value, as in SELECT FROM [Sales]
// WHERE ([Measures].[Amount], [Time].[2024]).
CString CPelmarisReaderDoc::BuildSingleCellQuery() const {
  CString text =
      u"SELECT FROM " + BracketName(m_strCubeName) + u"\r\nWHERE\r\n([Measures]." + BracketName(MeasureName());
  for (const auto& filter : m_State.m_Filters) text += u", " + filter->m_strMember;
  return text + u")";
}

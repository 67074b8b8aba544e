/*
 * Turns the shown item's properties into grouped grid items and writes edited values back as text.
 * Building first brings the portlet positions and the visibility marks up to date, then makes an
 * item for each visible property, its kind chosen by the property's type. An edit is stored before
 * anything that depends on the new value is done, and the returned flags tell the caller what to
 * show anew. Grid items hold plain pointers to the document's properties, so they must not be used
 * after those are gone.
 */
#include "dashboard/shell/PropertyGridModel.h"

#include "dashboard/engine/Dashboard.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/resources/DashboardStrings.h"

namespace {

CStringArray Options(std::initializer_list<const char16_t*> texts) {
  CStringArray options;
  for (const char16_t* text : texts) options.Add(text);
  return options;
}

CStringArray ReportTypeOptions() {
  CStringArray options;
  // Relies on the string ids between these two being report type names without a gap; the options
  // come in id order.
  for (unsigned id = IDS_TABLE_REPORT; id <= IDS_LINE_REPORT; ++id) options.Add(LoadDashboardString(id));
  return options;
}

// Leaves item.text alone, so the current value stays as the caller set it.
void Choice(GridItem& item, GridItemKind kind, const char16_t* description, CStringArray options) {
  item.kind = kind;
  item.description = description;
  item.options = std::move(options);
}

// Starts with the stored value as text; each case then adds what its kind needs, and number, flag
// and font keep their defaults for the other kinds.
GridItem MakeGridItem(CDashboardDoc& document, CMyProperty& property) {
  GridItem item;
  item.property = &property;
  item.label = GetPropertyShortName(property);
  item.text = property.m_strValue;
  switch (property.m_nType) {
    case kPropCubeFile: item.kind = GridItemKind::CubeFile; break;
    case kPropMdx: item.kind = GridItemKind::Mdx; break;
    case kPropHtmlTemplate: item.kind = GridItemKind::HtmlTemplate; break;
    case kPropFont:
      item.kind = GridItemKind::Font;
      FontFromPropertyValue(item.font, property);
      break;
    case kPropHtmlFontFace:
      Choice(item, GridItemKind::EditableChoice, u"HTML Font", Options({u"Verdana", u"Courier New", u"Times New Roman"}));
      break;
    case kPropFontWeight: Choice(item, GridItemKind::EditableChoice, u"Font Weight", Options({u"Regular", u"Bold"})); break;
    case kPropColor:
      item.kind = GridItemKind::Colour;
      // The stored decimal is a COLORREF with red in its lowest byte: "255" is pure red, and "0"
      // is black.
      item.number = _wtoi(property.m_strValue.GetString());
      break;
    case kPropBackgroundType:
      Choice(item, GridItemKind::Choice, u"Background Type", Options({u"Regular", u"Horizontal Gradient", u"Vertical Gradient"}));
      break;
    case kPropInteger:
      item.kind = GridItemKind::Integer;
      item.number = _wtoi(property.m_strValue.GetString());
      break;
    case kPropBoolean:
      item.kind = GridItemKind::Boolean;
      item.flag = IsPropertyTrue(property);
      break;
    case kPropColorPalette: item.kind = GridItemKind::ColorPalette; break;
    case kPropGradientType:
      Choice(item, GridItemKind::Choice, u"Gradient Type",
             Options({u"None", u"Downward", u"Upward", u"Right to Left", u"Left to Right"}));
      break;
    case kPropReportType:
      Choice(item, GridItemKind::Choice, u"Report Types", ReportTypeOptions());
      // The property stores the type's string id while the options are names, so the text is
      // replaced by the name to match one of them.
      item.text = LoadDashboardString(static_cast<unsigned>(_wtoi(property.m_strValue.GetString())));
      break;
    case kPropOrientation: Choice(item, GridItemKind::Choice, u"Orientation", Options({u"Horizontal", u"Vertical"})); break;
    case kPropPortletPosition: {
      CStringArray positions;
      // A copy, because Choice takes the array over and the document's own list must stay filled.
      positions.Copy(document.m_arrPortletPositions);
      Choice(item, GridItemKind::Choice, u"Position", std::move(positions));
      break;
    }
    default: item.kind = GridItemKind::Text; break;
  }
  return item;
}

// The shown item is known only as a CPropertyArray, so its owner is found by address; when nothing
// matches, nothing is refreshed.
void RefreshShownItem(CDashboardDoc& document) {
  if (document.m_pShownItem == &document.m_dashboard) {
    document.m_dashboard.RefreshProperties();
    return;
  }
  for (const auto& report : document.m_arrReports) {
    if (report.get() == document.m_pShownItem) report->RefreshProperties();
  }
}

// "_row" for a horizontal group, "_column" for a vertical one, empty for any other orientation.
CString PositionForm(const CString& orientation) {
  if (orientation.CompareNoCase(u"Horizontal") == 0) return u"_row";
  if (orientation.CompareNoCase(u"Vertical") == 0) return u"_column";
  return {};
}

// Reports placed in a group stay there when its orientation changes: row n becomes column n and
// back. Otherwise they would drop out of the page and their position would read blank.
void MovePortletsWithTheirGroup(CDashboardDoc& document, const CMyProperty& orientation, const CString& old_value) {
  const CString suffix = u":Orientation";
  const CString& name = orientation.m_strName;
  // For "Left:Orientation" this is 16 - 12 = 4, the length of "Left"; a name without a group part
  // gives 0 or less and is ignored.
  const int group_length = name.GetLength() - suffix.GetLength();
  if (group_length <= 0 || name.Mid(group_length).CompareNoCase(suffix) != 0) return;
  const CString old_form = PositionForm(old_value);
  const CString new_form = PositionForm(orientation.m_strValue);
  if (old_form.IsEmpty() || new_form.IsEmpty() || old_form == new_form) return;
  const CString old_prefix = name.Left(group_length) + old_form;
  for (const auto& report : document.m_arrReports) {
    const CString position = report->GetValue(IDS_POSITION);
    const CString number = position.Mid(old_prefix.GetLength());
    // Only the old prefix followed by digits alone counts. With the prefix "Left_row", "Left_row2"
    // has the number "2" and goes on, while "Left_row" and "Left_rows2" are skipped.
    if (position.Left(old_prefix.GetLength()).CompareNoCase(old_prefix) != 0 || number.IsEmpty() ||
        number.SpanIncluding(u"0123456789") != number) {
      continue;
    }
    // When the group turns vertical, "Left_row2" becomes "Left_column2": the number is kept.
    report->SetValue(IDS_POSITION, name.Left(group_length) + new_form + number);
  }
}

}  // namespace

std::vector<GridGroup> BuildPropertyGridModel(CDashboardDoc& document) {
  std::vector<GridGroup> groups;
  CPropertyArray* shown = document.m_pShownItem;
  if (!shown) return groups;
  document.m_arrPortletPositions.RemoveAll();
  // Must run before the items are made, since a Position item copies its options from this list.
  ListPortletPositions(document.m_arrPortletPositions, document.m_dashboard);
  // The marks must be set before the categories are collected and before the loop below tests
  // m_bVisible.
  SetVisiblePropertiesForType(*shown);
  CStringArray categories;
  CollectVisibleCategories(*shown, categories);
  for (const CString& category : categories) {
    GridGroup group{category, {}};
    for (const auto& property : shown->m_arrProperties) {
      // Going through all properties for each category keeps their order within a group, even
      // where the categories alternate in the list.
      if (!property->m_bVisible || GetPropertyCategory(*property).CompareNoCase(category) != 0) continue;
      group.items.push_back(MakeGridItem(document, *property));
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

void WriteBackValue(CMyProperty& property, const GridValue& value) {
  if (const auto* font = std::get_if<FontDescription>(&value)) {
    PropertyValueFromFont(*font, property);
  } else if (const auto* number = std::get_if<long>(&value)) {
    // "%d" reads an int, while long is wider on 64-bit Linux, hence the cast.
    property.m_strValue.Format(u"%d", static_cast<int>(*number));
  } else if (const auto* flag = std::get_if<bool>(&value)) {
    property.m_strValue = *flag ? u"1" : u"0";
  } else {
    // CString is the one alternative left here, so std::get cannot throw.
    SetPropertyValue(property, std::get<CString>(value));
  }
}

// Judges by the value stored in the property, so after an edit it must be called once the new
// value has been written back.
std::vector<std::pair<CMyProperty*, bool>> DependencyStates(const CMyProperty& property) {
  std::vector<std::pair<CMyProperty*, bool>> states;
  for (const auto& dependency : property.m_arrDependencies) {
    states.emplace_back(dependency->m_pTarget, !dependency->DisablesFor(property.m_strValue));
  }
  return states;
}

PropertyChange OnGridValueChanged(CDashboardDoc& document, CMyProperty& property, const GridValue& value) {
  PropertyChange change;
  // Taken before the write, because the reports' present positions can only be recognised from the
  // old orientation.
  const CString old_value = property.m_strValue;
  WriteBackValue(property, value);
  if (property.m_nType == kPropOrientation) MovePortletsWithTheirGroup(document, property, old_value);
  change.rename_tree_item = property.m_strName.CompareNoCase(LoadDashboardString(IDS_NAME)) == 0;
  if (property.m_nType == kPropReportType && document.m_pShownItem) {
    // Which properties are visible depends on the report type, so the marks are set again before
    // the caller refills the grid.
    SetVisiblePropertiesForType(*document.m_pShownItem);
    change.refill_grid = true;
  }
  if (property.m_nType == kPropHtmlTemplate) {
    // Comes after the write, so that it works on the new template text, and before the caller's
    // refill, which lists the resulting properties.
    RefreshShownItem(document);
    change.refill_grid = true;
    change.scan_templates = true;
  }
  // The document is marked even when the new value equals the old one.
  document.SetModifiedFlag(true);
  return change;
}

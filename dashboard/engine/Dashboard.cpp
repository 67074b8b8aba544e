/*
 * Keeps the dashboard's properties in step with its page template. The template is itself a
 * property: it is parsed into tags, each tag creates or keeps the properties it needs, and those
 * left without a tag are pruned. The positions where reports can be placed come from the same
 * template, together with each group's orientation and counts, so they are right only after a
 * refresh.
 */
#include "dashboard/engine/Dashboard.h"

#include "dashboard/engine/HtmlTemplate.h"
#include "dashboard/resources/DashboardStrings.h"

namespace {

constexpr unsigned kReportTypeId = 314;
constexpr unsigned kTemplateId = 341;

// The group's name is free, so only the end of the property name is compared. Text that is not a
// number counts as 0 and passes.
bool IsGroupCountBeyondThePage(const CString& name, const CString& value) {
  const auto ends_with = [&name](const CString& tail) { return name.Right(tail.GetLength()) == tail; };
  const bool count = ends_with(kGroupRowsKey) || ends_with(kGroupColumnsKey);
  return count && _wtoi(value) > kMaxIntegerValue;
}

void AddGroupProperties(CDashboard& dashboard, const CString& group) {
  CMyProperty* orientation =
      dashboard.AddProperty(std::make_unique<CMyProperty>(group + u":Orientation", kPropOrientation, u"Horizontal"));
  CMyProperty* rows =
      dashboard.AddProperty(std::make_unique<CMyProperty>(group + kGroupRowsKey, kPropInteger, u"3"));
  CMyProperty* columns =
      dashboard.AddProperty(std::make_unique<CMyProperty>(group + kGroupColumnsKey, kPropInteger, u"3"));
  dashboard.AddProperty(std::make_unique<CMyProperty>(group + u":Padding", kPropInteger, u"3"));
  orientation->AddDependency(rows, u"Vertical");
  orientation->AddDependency(columns, u"Horizontal");
}

// An existing property keeps its value; the tag's default serves only on creation. The default
// template has "font color" twice, with #FFFFFF and then #E0E0E0: both share one property, which
// starts as #FFFFFF.
void EnsureTagProperty(CDashboard& dashboard, const CTag& tag, int type) {
  const CString name = u"General:" + tag.m_strName;
  if (!dashboard.HasProperty(name)) dashboard.AddProperty(std::make_unique<CMyProperty>(name, type, tag.m_strDefault));
  dashboard.KeepProperty(name);
}

}  // namespace

CString DefaultDashboardTemplate() {
  return u"<html><body style=\"margin: 0px;\" bgcolor=whitesmoke>\r\n"
         u"<table border=0 cellspacing=0 cellpadding=10 width=100% height=100%>\r\n"
         u"<tr><td align=middle bgcolor=[pelmariscolor:header background|#404040]>\r\n"
         u"<font size=4 face=verdana color=[pelmariscolor:font color|#FFFFFF]>\r\n"
         u"<strong>[pelmaristext:title|Dashboard Title]</strong></font></td></tr>\r\n"
         u"<tr><td bgcolor=[pelmariscolor:background|#FFFFFF] width=100% height=100%>\r\n"
         u"[pelmarisgroup:main]</td></tr>\r\n"
         u"<tr><td align=middle bgcolor=[pelmariscolor:footer background|#404040]>\r\n"
         u"<font size=2 face=verdana color=[pelmariscolor:font color|#E0E0E0]>\r\n"
         u"<i>[pelmaristext:copyright|copyright 2010]</i></font></td></tr>\r\n"
         u"</body></html>";
}

// Works by mark and sweep: all marks are cleared, the tags set them again, then the pruning runs.
// The base refresh comes last because pending values are held by property name, and the properties
// must exist by then.
void CDashboard::RefreshProperties() {
  for (const auto& property : m_arrProperties) property->m_bKeep = false;
  const CHtmlTemplate page(GetValue(kTemplateId));
  for (const auto& tag : page.m_arrTags) {
    switch (tag->m_nKind) {
      case kTagGroup:
        // The row count stands for the whole group, whose properties are created together. The
        // colon in the prefix below stops "main" from also keeping the properties of a group
        // "main2".
        if (!HasProperty(tag->m_strName + kGroupRowsKey)) AddGroupProperties(*this, tag->m_strName);
        KeepPropertiesWithPrefix(tag->m_strName + u":");
        break;
      case kTagColor: EnsureTagProperty(*this, *tag, kPropColor); break;
      default: EnsureTagProperty(*this, *tag, kPropText); break;
    }
  }
  PruneProperties();
  CPropertyArray::RefreshProperties();
}

void CDashboard::SetDefaults() {
  m_strPagePath.Empty();
  m_strPortletHtml.Empty();
  m_strImageFileName.Empty();
  m_strImagePath.Empty();
  m_arrProperties.RemoveAll();
  AddProperty(std::make_unique<CMyProperty>(kReportTypeId, kPropReportType, u"395", false));
  // Must be added before the refresh, which reads the template to create the other properties.
  AddProperty(std::make_unique<CMyProperty>(kTemplateId, kPropHtmlTemplate, DefaultDashboardTemplate(), true));
  RefreshProperties();
}

bool CDashboard::GroupCountsFitThePage() const {
  for (const auto& property : m_arrProperties) {
    if (IsGroupCountBeyondThePage(property->m_strName, property->m_strValue)) return false;
  }
  // Pending values count too, since the next refresh applies them.
  for (const auto& [name, value] : m_mapPendingValues) {
    if (IsGroupCountBeyondThePage(name, value)) return false;
  }
  return true;
}

void ListPortletPositions(CStringArray& positions, const CDashboard& dashboard) {
  positions.RemoveAll();
  const CHtmlTemplate page(dashboard.GetValue(kTemplateId));
  for (const auto& tag : page.m_arrTags) {
    if (tag->m_nKind != kTagGroup) continue;
    const CString& group = tag->m_strName;
    const CString orientation = dashboard.GetValueByName(group + u":Orientation");
    const bool horizontal = orientation.CompareNoCase(u"Horizontal") == 0;
    if (!horizontal && orientation.CompareNoCase(u"Vertical") != 0) continue;
    const int count = dashboard.GetIntByName(group + (horizontal ? kGroupRowsKey : kGroupColumnsKey));
    for (int number = 1; number <= count; ++number) {
      CString position;
      // With the default template this gives main_row1 to main_row3. GroupHtml builds the same
      // names, and both must change together, or reports placed by them drop off the page.
      position.Format(horizontal ? u"%s_row%d" : u"%s_column%d", group, number);
      positions.Add(position);
    }
  }
}

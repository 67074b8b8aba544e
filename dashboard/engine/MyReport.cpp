/*
 * Builds a report's property list from one static table and keeps it in step with the portlet
 * template. The constructor adds the declared properties in table order and then links their
 * dependencies; RefreshProperties adds or drops the "Portlet:" properties that the template's tags
 * call for. The same table decides what a report type shows, through one bit per type. Properties
 * are looked up by the text loaded for their string id, so the table, the rules and the callers
 * have to agree on the ids.
 */
#include "dashboard/engine/MyReport.h"

#include "dashboard/engine/HtmlTemplate.h"
#include "dashboard/engine/PropertyValues.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/resources/DashboardStrings.h"
#include "platform/core/locale.h"
#include "platform/core/split_array.h"

namespace {

// Report types a declared property is shown for.
enum : unsigned { T = 1, P = 2, C = 4, B = 8, L = 16, kAll = T | P | C | B | L, kCharts = P | C | B | L };

struct Declared {
  unsigned id;
  int type;
  const char16_t* default_value;  // null: a new image name
  bool style_only;
  // A mask of the bits above: C | L is 4 + 16 = 20, which matches a column report (4) but not a
  // pie (2).
  unsigned shown_for;
};

// The order of the grid and of stored files.
const Declared kDeclared[] = {
    {IDS_REPORT_TYPE, kPropReportType, u"", false, kAll},
    {IDS_NAME, kPropText, u"", false, kAll},
    {IDS_CUBE_PATH, kPropCubeFile, u"", false, kAll},
    {IDS_MDX_QUERY, kPropMdx, u"", false, kAll},
    {IDS_IMAGE_FILENAME, kPropText, nullptr, false, kCharts},
    {IDS_POSITION, kPropPortletPosition, u"", false, kAll},
    {IDS_PORTLET_TEMPLATE, kPropHtmlTemplate, u"", true, kAll},
    {IDS_TITLES_FONT, kPropHtmlFontFace, u"Verdana", true, T},
    {IDS_TITLES_FONT_SIZE, kPropInteger, u"10", true, T},
    {IDS_TITLES_FONT_WEIGHT, kPropFontWeight, u"Normal", true, T},
    {IDS_TITLES_TEXT_COLOR, kPropColor, u"0", true, T},
    {IDS_TITLES_BACKGROUND, kPropColor, u"15780518", true, T},
    {IDS_VERTICAL_TITLES, kPropBoolean, u"", true, C | L},
    {IDS_CELLS_FONT, kPropHtmlFontFace, u"Verdana", true, T},
    {IDS_CELLS_FONT_SIZE, kPropInteger, u"10", true, T},
    {IDS_CELLS_FONT_WEIGHT, kPropFontWeight, u"Normal", true, T},
    {IDS_CELLS_TEXT_COLOR, kPropColor, u"0", true, T},
    {IDS_CELLS_BACKGROUND, kPropColor, u"16777215", true, T},
    {IDS_CELLS_PADDING, kPropInteger, u"2", true, T},
    {IDS_BORDER_WIDTH, kPropInteger, u"1", true, T},
    {IDS_BORDER_COLOR, kPropColor, u"0", true, T},
    {IDS_BACKGROUND_TYPE, kPropBackgroundType, u"Horizontal Gradient", true, kCharts},
    {IDS_BACKGROUND_COLOR, kPropColor, u"15780518", true, kCharts},
    {IDS_GRADIENT_COLOR, kPropColor, u"15790320", true, kCharts},
    {IDS_APPEARANCE_BORDER_WIDTH, kPropInteger, u"0", true, kCharts},
    {IDS_APPEARANCE_BORDER_COLOR, kPropColor, u"0", true, kCharts},
    {IDS_MARGIN, kPropInteger, u"10", true, kCharts},
    {IDS_ROUNDED_CORNERS, kPropBoolean, u"1", true, kCharts},
    {IDS_PIES_RADIUS, kPropInteger, u"100", true, P},
    {IDS_PIES_PALETTE, kPropColorPalette, u"", true, P},
    {IDS_PIES_3D, kPropBoolean, u"1", true, P},
    {IDS_DISPLAY_LABELS, kPropBoolean, u"1", true, kCharts},
    {IDS_LABELS_FONT, kPropFont, u"001000Verdana", true, kCharts},
    {IDS_LABELS_FONT_COLOR, kPropColor, u"0", true, kCharts},
    {IDS_LEADER_LENGTH, kPropInteger, u"", true, P},
    {IDS_LEADER_COLOR, kPropColor, u"10526880", true, P},
    {IDS_DISPLAY_LEGEND, kPropBoolean, u"0", true, kCharts},
    {IDS_LEGEND_FONT, kPropFont, u"001000Verdana", true, kCharts},
    {IDS_LEGEND_FONT_COLOR, kPropColor, u"0", true, kCharts},
    {IDS_LEGEND_BACKGROUND, kPropColor, u"16777215", true, kCharts},
    {IDS_AXIS_FONT, kPropFont, u"001000Verdana", true, C | B | L},
    {IDS_AXIS_FONT_COLOR, kPropColor, u"0", true, C | B | L},
    {IDS_AXIS_TITLE, kPropText, u"", true, C | B | L},
    {IDS_BAR_WIDTH, kPropInteger, u"20", true, C | B | L},
    {IDS_CHART_SIZE, kPropInteger, u"100", true, C | B | L},
    {IDS_GRID_COLOR, kPropColor, u"0", true, C | B | L},
    {IDS_BARS_TITLES_FONT, kPropFont, u"001000Verdana", true, C | B | L},
    {IDS_BARS_TITLES_FONT_COLOR, kPropColor, u"0", true, C | B | L},
    {IDS_BARS_PALETTE, kPropColorPalette, u"", true, C | B | L},
    {IDS_BARS_GRADIENT_TYPE, kPropGradientType, u"Downward", true, C | B},
    {IDS_BARS_GRADIENT_COLOR, kPropColor, u"16777215", true, C | B},
    {IDS_BARS_BORDER_COLOR, kPropColor, u"0", true, C | B},
};

// The null test has to come first, as the last line builds a CString from the pointer. The portlet
// template and the palettes stand in the table as empty text and get their long defaults here.
CString DefaultValueOf(const Declared& declared) {
  if (declared.default_value == nullptr) return CreateGuidString();
  if (declared.id == IDS_PORTLET_TEMPLATE) return DefaultPortletTemplate();
  if (declared.type == kPropColorPalette) return DefaultColorPalette();
  return declared.default_value;
}

// Unused target slots are zero-filled by the aggregate initialisation, and the constructor skips
// zeros.
struct Rule {
  unsigned owner;
  const char16_t* values;
  unsigned targets[4];
};

// Each id used here must also be in kDeclared: the constructor calls AddDependency through the
// owner it finds by name, without a null test.
const Rule kRules[] = {
    {IDS_BACKGROUND_TYPE, u"Regular", {IDS_GRADIENT_COLOR}},
    {IDS_DISPLAY_LABELS, u"0", {IDS_LABELS_FONT, IDS_LABELS_FONT_COLOR, IDS_LEADER_LENGTH, IDS_LEADER_COLOR}},
    {IDS_DISPLAY_LEGEND, u"0", {IDS_LEGEND_FONT, IDS_LEGEND_FONT_COLOR, IDS_LEGEND_BACKGROUND}},
    {IDS_BARS_GRADIENT_TYPE, u"None", {IDS_BARS_GRADIENT_COLOR}},
};

// An existing property is left as it is, so a value the user has set survives a refresh. When two
// tags share a name, the first one decides the type and default. The keep mark is what saves the
// property from PruneProperties.
void EnsurePortletProperty(CMyReport& report, const CTag& tag, int type) {
  const CString name = u"Portlet:" + tag.m_strName;
  if (!report.HasProperty(name)) report.AddProperty(std::make_unique<CMyProperty>(name, type, tag.m_strDefault));
  report.KeepProperty(name);
}

// A dashboard or an unset type gives 0, which matches no row of kDeclared.
unsigned TypeBit(int report_type) {
  switch (report_type) {
    case IDS_TABLE_REPORT: return T;
    case IDS_PIE_REPORT: return P;
    case IDS_COLUMN_REPORT: return C;
    case IDS_BAR_REPORT: return B;
    case IDS_LINE_REPORT: return L;
    default: return 0;
  }
}

}  // namespace

// The name after the colon in a tag ends up as a "Portlet:" property, and the text after the bar
// is its default. "report background" occurs twice on purpose of sharing: both cells follow one
// property, so their defaults should stay equal.
CString DefaultPortletTemplate() {
  return u"<table cellspacing=0 cellpadding=10>\r\n"
         u"<tr><td bgcolor=[pelmariscolor:title background|#404040] align=middle><font "
         u"color=[pelmariscolor:title color|#FFFFFF] face=verdana size=2><strong>[pelmaristext:title|Report "
         u"Title]</strong></font></td></tr>\r\n"
         u"<tr><td bgcolor=[pelmariscolor:report background|#FFC057] align=middle><font "
         u"color=[pelmariscolor:description color|#000000] face=verdana size=2><i>[pelmaristext:description|Report "
         u"Description]</i></font></td></tr>\r\n"
         u"<tr><td width=100% bgcolor=[pelmariscolor:report background|#FFC057] "
         u"align=middle>[pelmarisreport]</td></tr>\r\n"
         u"</table>\r\n";
}

// Decimal COLORREF values in the form ParseColorPalette splits. The first, 10053171, is 0x996633:
// red 0x33 in the low byte, green 0x66, blue 0x99.
CString DefaultColorPalette() {
  return u"10053171;16764057;3381657;10053222;3381708;6710784;16750899;13209;10079436;6710886;6737151;13408614;"
         u"6697830;13408665;13421772;10066278;6737100;26316;16751001;13395456;13421721;10066329;52479;10066176;"
         u"3394713;39423;6723993;13421670;6723891;3394764";
}

// The rules are linked in a second pass because a dependency points at its target, which has to be
// in the array by then.
CMyReport::CMyReport() {
  for (const Declared& declared : kDeclared) {
    AddProperty(std::make_unique<CMyProperty>(declared.id, declared.type, DefaultValueOf(declared), declared.style_only));
  }
  for (const Rule& rule : kRules) {
    CMyProperty* owner = FindProperty(LoadDashboardString(rule.owner));
    for (unsigned target : rule.targets) {
      if (target != 0) owner->AddDependency(FindProperty(LoadDashboardString(target)), rule.values);
    }
  }
  const pelmaris::core::Locale& locale = pelmaris::core::Locale::Current();
  m_strDecimalSeparator = locale.decimal_symbol;
  m_strThousandsSeparator = locale.thousands_symbol;
}

// Works as mark and sweep: clear all keep marks, mark what the current template still uses, then
// prune the rest. The pending values come last, since a stored "Portlet:" value can only be
// applied once its property has been created from the template. The template's own value must
// therefore be set before this is called.
void CMyReport::RefreshProperties() {
  for (const auto& property : m_arrProperties) property->m_bKeep = false;
  const CHtmlTemplate portlet(GetValue(IDS_PORTLET_TEMPLATE));
  for (const auto& tag : portlet.m_arrTags) {
    if (tag->m_nKind == kTagColor) EnsurePortletProperty(*this, *tag, kPropColor);
    if (tag->m_nKind == kTagText) EnsurePortletProperty(*this, *tag, kPropText);
  }
  PruneProperties();
  CPropertyArray::RefreshProperties();
}

// Clears the list first, so colours of an earlier palette don't remain. An item that isn't a
// number is read as 0, black.
int CMyReport::ParseColorPalette(unsigned id) {
  m_arrColors.RemoveAll();
  const CSplitArray items(GetValue(id), u";");
  for (const CString& item : items) m_arrColors.Add(static_cast<unsigned>(_wtoi64(item)));
  return 0;
}

// A report whose type is still empty reads as 0 and so counts as a chart.
bool IsChartReport(const CMyReport& report) { return report.GetInt(IDS_REPORT_TYPE) != IDS_TABLE_REPORT; }

// The colours, pie totals and axis values stay as they are; only the three owning arrays are
// emptied.
void FreeChartData(CMyReport& report) {
  report.m_arrSlices.RemoveAll();
  report.m_arrCategories.RemoveAll();
  report.m_arrTicks.RemoveAll();
}

// Hides everything first, so a change of type leaves nothing of the old type showing. The type is
// stored as the number of its string id. For a dashboard the bit is 0, which leaves the template
// and the undeclared properties. ShowProperty ignores ids the array lacks, so the report table can
// be run over any property array.
void SetVisiblePropertiesForType(CPropertyArray& properties) {
  for (const auto& property : properties.m_arrProperties) property->m_bVisible = false;
  const int type = properties.GetInt(IDS_REPORT_TYPE);
  if (type == IDS_DASHBOARD) properties.ShowProperty(IDS_TEMPLATE);
  const unsigned bit = TypeBit(type);
  for (const Declared& declared : kDeclared) {
    if ((declared.shown_for & bit) != 0) properties.ShowProperty(declared.id);
  }
  for (const auto& property : properties.m_arrProperties) {
    if (!property->m_bDeclared) property->m_bVisible = true;
  }
}

// The list isn't cleared, so categories already in it also count as known. The first spelling met
// is the one kept.
void CollectVisibleCategories(const CPropertyArray& properties, CStringArray& categories) {
  for (const auto& property : properties.m_arrProperties) {
    if (!property->m_bVisible) continue;
    const CString category = GetPropertyCategory(*property);
    bool known = false;
    for (const CString& existing : categories) known = known || existing.CompareNoCase(category) == 0;
    if (!known) categories.Add(category);
  }
}

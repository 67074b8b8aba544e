#include <gtest/gtest.h>

#include "dashboard/engine/Dashboard.h"
#include "dashboard/engine/MyReport.h"
#include "dashboard/engine/PropertyValues.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/tests/test_printers.h"
#include "platform/core/file.h"

namespace {

std::string U8(const CString& text) { return text.ToUtf8(); }

CPropertyArray& WithColor(CPropertyArray& array, const CString& value) {
  if (!array.HasProperty(u"C:Color")) array.AddProperty(std::make_unique<CMyProperty>(u"C:Color", kPropColor, u""));
  array.SetValueByName(u"C:Color", value);
  return array;
}

}  // namespace

TEST(PropertyModel, MissingPropertiesReadAsDefaults) {
  CPropertyArray array;
  EXPECT_EQ(array.GetValueByName(u"No:Such"), CString());
  EXPECT_EQ(array.GetIntByName(u"No:Such"), 0);
  EXPECT_EQ(array.GetColor(u"No:Such"), 0xFFFFFFFFu);
  EXPECT_EQ(array.GetHtmlColor(u"No:Such"), CString(u"#ffffff"));
  EXPECT_FALSE(array.GetBool(IDS_PIES_3D));
  EXPECT_FALSE(array.SetValueByName(u"No:Such", u"1"));
  EXPECT_EQ(array.GetFont(IDS_AXIS_FONT), nullptr);
}

TEST(PropertyModel, ColourValuesReadAsOpaqueArgbAndHtml) {
  struct Case {
    const char16_t* value;
    unsigned argb;
    const char16_t* html;
  };
  const Case cases[] = {
      {u"16711680", 0xFF0000FF, u"#0000ff"}, {u"255", 0xFFFF0000, u"#ff0000"},
      {u"15780518", 0xFFA6CAF0, u"#a6caf0"}, {u"red", 0xFF000000, u"#000000"},
      {u"", 0xFF000000, u"#000000"},         {u" 65280x", 0xFF00FF00, u"#00ff00"},
  };
  CPropertyArray array;
  for (const Case& test : cases) {
    SCOPED_TRACE(U8(test.value));
    WithColor(array, test.value);
    EXPECT_EQ(array.GetColor(u"C:Color"), test.argb);
    EXPECT_EQ(array.GetHtmlColor(u"C:Color"), CString(test.html));
  }
}

TEST(PropertyModel, ReportTypeNamesBecomeIds) {
  struct Case {
    const char16_t* written;
    const char16_t* stored;
  };
  const Case cases[] = {{u"Bar Report", u"393"}, {u"bar REPORT", u"393"}, {u"Table Report", u"390"},
                        {u"line report", u"394"}, {u"Dashboard", u"391"},  {u"393", u"391"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(U8(test.written));
    CMyReport report;
    report.SetValueByName(u"General:Report Type", u"391");
    EXPECT_TRUE(report.SetValue(IDS_REPORT_TYPE, test.written));
    EXPECT_EQ(report.GetValue(IDS_REPORT_TYPE), CString(test.stored));
  }
  // Other properties take any text.
  CMyReport report;
  report.SetValue(IDS_NAME, u"Bar Report");
  EXPECT_EQ(report.GetValue(IDS_NAME), CString(u"Bar Report"));
}

TEST(PropertyModel, FontValuesEncodeAndDecode) {
  struct Case {
    FontDescription font;
    const char16_t* value;
  };
  const Case cases[] = {
      {{u"Tahoma", 9, true, 400}, u"000910Tahoma"},
      {{u"Verdana", 10, false, 700}, u"001001Verdana"},
      {{u"Arial", 12, false, 600}, u"001200Arial"},
      {{u"Arial", 10000, false, 400}, u"001200Arial"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(U8(test.value));
    CMyProperty property(u"Labels:Font", kPropFont, u"");
    PropertyValueFromFont(test.font, property);
    EXPECT_EQ(property.m_strValue, CString(test.value));
  }
  CMyProperty property(u"Labels:Font", kPropFont, u"001211Courier New");
  FontDescription font;
  FontFromPropertyValue(font, property);
  EXPECT_EQ(font.points, 12);
  EXPECT_TRUE(font.italic);
  EXPECT_EQ(font.weight, 700);
  EXPECT_EQ(font.face, CString(u"Courier New"));
  CString face;
  int points = 0;
  int style = -1;
  ParseFontValue(property, face, points, style);
  EXPECT_EQ(style, 3);
  // Shorter than 6 characters: no face (drawn in sans-serif) at its size.
  property.m_strValue = u"0014";
  ParseFontValue(property, face, points, style);
  EXPECT_EQ(points, 14);
  EXPECT_EQ(face, CString());
  EXPECT_EQ(style, 0);
}

TEST(PropertyModel, CategoryAndShortName) {
  struct Case {
    const char16_t* name;
    const char16_t* category;
    const char16_t* short_name;
  };
  const Case cases[] = {{u"Titles:Font", u"Titles", u"Font"},
                        {u"NoColon", u"", u"NoColon"},
                        {u":Leading", u"", u":Leading"},
                        {u"main:Padding", u"main", u"Padding"},
                        {u"a:b:c", u"a", u"b:c"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(U8(test.name));
    const CMyProperty property(test.name, kPropText, u"");
    EXPECT_EQ(GetPropertyCategory(property), CString(test.category));
    EXPECT_EQ(GetPropertyShortName(property), CString(test.short_name));
  }
}

TEST(PropertySets, ANewReportHasItsDeclaredAndTemplateProperties) {
  CMyReport report;
  ASSERT_EQ(report.m_arrProperties.GetSize(), 52);
  EXPECT_EQ(report.GetValue(IDS_IMAGE_FILENAME).GetLength(), 32);
  EXPECT_NE(report.GetValue(IDS_IMAGE_FILENAME), CMyReport().GetValue(IDS_IMAGE_FILENAME));
  report.RefreshProperties();
  ASSERT_EQ(report.m_arrProperties.GetSize(), 58);
  const std::pair<const char16_t*, const char16_t*> expected[] = {
      {u"Portlet:title background", u"4210752"}, {u"Portlet:title color", u"16777215"},
      {u"Portlet:title", u"Report Title"},       {u"Portlet:report background", u"5751039"},
      {u"Portlet:description color", u"0"},      {u"Portlet:description", u"Report Description"}};
  for (int index = 0; index < 6; ++index) {
    EXPECT_EQ(report.m_arrProperties[52 + index]->m_strName, CString(expected[index].first));
    EXPECT_EQ(report.m_arrProperties[52 + index]->m_strValue, CString(expected[index].second));
  }
  // A tag named Template finds the declared property and creates nothing.
  report.SetValue(IDS_PORTLET_TEMPLATE, u"[pelmaristext:Template] [pelmarisgroup:ignored]");
  report.RefreshProperties();
  EXPECT_EQ(report.m_arrProperties.GetSize(), 52);
}

TEST(PropertySets, VisibilityFollowsTheReportType) {
  const std::pair<const char16_t*, int> cases[] = {
      {u"390", 19}, {u"391", 26}, {u"392", 34}, {u"393", 33}, {u"394", 31}, {u"395", 0}, {u"7", 0}};
  for (const auto& [type, count] : cases) {
    SCOPED_TRACE(U8(type));
    CMyReport report;
    report.SetValueByName(u"General:Report Type", type);
    SetVisiblePropertiesForType(report);
    int visible = 0;
    for (const auto& property : report.m_arrProperties) visible += property->m_bVisible ? 1 : 0;
    EXPECT_EQ(visible, count);
  }
  CMyReport pie;
  pie.SetValueByName(u"General:Report Type", u"391");
  pie.RefreshProperties();
  SetVisiblePropertiesForType(pie);
  CStringArray categories;
  CollectVisibleCategories(pie, categories);
  const char16_t* expected[] = {u"General", u"Portlet", u"Appearance", u"Pies", u"Labels", u"Legend"};
  ASSERT_EQ(categories.GetSize(), 6);
  for (int index = 0; index < 6; ++index) EXPECT_EQ(categories[index], CString(expected[index]));

  CDashboard dashboard;
  dashboard.SetDefaults();
  dashboard.SetValueByName(u"General:Report Type", u"3950");
  SetVisiblePropertiesForType(dashboard);
  int visible = 0;
  for (const auto& property : dashboard.m_arrProperties) visible += property->m_bVisible ? 1 : 0;
  EXPECT_EQ(visible, dashboard.m_arrProperties.GetSize() - 2);
}

TEST(PropertySets, ANewDashboardHasTheDefaultTemplatesProperties) {
  CDashboard dashboard;
  dashboard.SetDefaults();
  const std::pair<const char16_t*, const char16_t*> expected[] = {
      {u"General:Report Type", u"395"},
      {u"General:Template", nullptr},
      {u"General:header background", u"4210752"},
      {u"General:font color", u"16777215"},
      {u"General:title", u"Dashboard Title"},
      {u"General:background", u"16777215"},
      {u"main:Orientation", u"Horizontal"},
      {u"main:Number of Rows", u"3"},
      {u"main:Number of Columns", u"3"},
      {u"main:Padding", u"3"},
      {u"General:footer background", u"4210752"},
      {u"General:copyright", u"copyright 2010"},
  };
  ASSERT_EQ(dashboard.m_arrProperties.GetSize(), 12);
  for (int index = 0; index < 12; ++index) {
    EXPECT_EQ(dashboard.m_arrProperties[index]->m_strName, CString(expected[index].first));
    if (expected[index].second != nullptr) {
      EXPECT_EQ(dashboard.m_arrProperties[index]->m_strValue, CString(expected[index].second));
    }
  }
  EXPECT_TRUE(dashboard.m_arrProperties[1]->m_bStyleOnly);
  EXPECT_FALSE(dashboard.m_arrProperties[0]->m_bStyleOnly);
}

TEST(PropertySets, PendingValuesWaitForTheNextRefresh) {
  CDashboard dashboard;
  dashboard.SetDefaults();
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar << std::int32_t{3} << CString(u"General:Template") << CString(u"[pelmariscolor:accent|#102030][pelmarisgroup:top]")
       << CString(u"General:accent") << CString(u"255") << CString(u"General:gone") << CString(u"x");
    ar.Close();
  }
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  dashboard.SerializeProperties(ar, false);
  EXPECT_EQ(dashboard.GetValue(IDS_TEMPLATE), CString(u"[pelmariscolor:accent|#102030][pelmarisgroup:top]"));
  EXPECT_FALSE(dashboard.HasProperty(u"General:accent"));
  EXPECT_EQ(dashboard.m_mapPendingValues.GetCount(), 2);
  dashboard.RefreshProperties();
  EXPECT_EQ(dashboard.GetValueByName(u"General:accent"), CString(u"255"));
  EXPECT_FALSE(dashboard.HasProperty(u"General:gone"));
  EXPECT_TRUE(dashboard.m_mapPendingValues.IsEmpty());
  // The old tags' properties are pruned, the new group's are made.
  EXPECT_FALSE(dashboard.HasProperty(u"main:Orientation"));
  EXPECT_FALSE(dashboard.HasProperty(u"General:title"));
  EXPECT_EQ(dashboard.GetValueByName(u"top:Number of Rows"), CString(u"3"));
  EXPECT_EQ(dashboard.m_arrProperties.GetSize(), 7);
}

TEST(PropertySets, StoringStyleOnlyWritesOnlyStyleProperties) {
  CMyReport report;
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  report.SerializeProperties(ar, true);
  ar.Close();
  file.SeekToBegin();
  CArchive in(&file, CArchive::load);
  std::int32_t count = 0;
  in >> count;
  EXPECT_EQ(count, 46);
  CString first;
  in >> first;
  EXPECT_EQ(first, CString(u"Portlet:Template"));
}

TEST(PropertySets, PortletPositionsOfTheGroups) {
  struct Case {
    const char16_t* orientation;
    const char16_t* rows;
    const char16_t* columns;
    std::vector<const char16_t*> positions;
  };
  const Case cases[] = {
      {u"Horizontal", u"2", u"9", {u"main_row1", u"main_row2"}},
      {u"horizontal", u"5", u"1", {u"main_row1", u"main_row2", u"main_row3", u"main_row4", u"main_row5"}},
      {u"Horizontal", u"0", u"3", {}},
      {u"VERTICAL", u"1", u"2", {u"main_column1", u"main_column2"}},
      {u"Diagonal", u"3", u"3", {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(U8(test.orientation));
    CDashboard dashboard;
    dashboard.SetDefaults();
    dashboard.SetValueByName(u"main:Orientation", test.orientation);
    dashboard.SetValueByName(u"main:Number of Rows", test.rows);
    dashboard.SetValueByName(u"main:Number of Columns", test.columns);
    CStringArray positions;
    positions.Add(u"stale");
    ListPortletPositions(positions, dashboard);
    ASSERT_EQ(positions.GetSize(), static_cast<int>(test.positions.size()));
    for (int index = 0; index < positions.GetSize(); ++index) EXPECT_EQ(positions[index], CString(test.positions[index]));
  }
}

TEST(PropertySets, GroupOrientationDisablesRowsOrColumns) {
  CDashboard dashboard;
  dashboard.SetDefaults();
  const CMyProperty* orientation = dashboard.FindProperty(u"main:Orientation");
  ASSERT_EQ(orientation->m_arrDependencies.GetSize(), 2);
  EXPECT_TRUE(orientation->m_arrDependencies[0]->DisablesFor(u"vertical"));
  EXPECT_EQ(orientation->m_arrDependencies[0]->m_pTarget, dashboard.FindProperty(u"main:Number of Rows"));
  EXPECT_TRUE(orientation->m_arrDependencies[1]->DisablesFor(u"Horizontal"));
  EXPECT_FALSE(orientation->m_arrDependencies[1]->DisablesFor(u"Vertical"));
}

TEST(PropertySets, PaletteParsingKeepsEmptyItems) {
  struct Case {
    const char16_t* palette;
    std::vector<unsigned> colours;
  };
  const Case cases[] = {{u"255;65280;", {255, 65280, 0}}, {u"", {0}}, {u"garbage;x1", {0, 0}}, {u" 16711680", {16711680}}};
  for (const Case& test : cases) {
    SCOPED_TRACE(U8(test.palette));
    CMyReport report;
    report.SetValue(IDS_BARS_PALETTE, test.palette);
    EXPECT_EQ(report.ParseColorPalette(IDS_BARS_PALETTE), 0);
    ASSERT_EQ(report.m_arrColors.GetSize(), static_cast<int>(test.colours.size()));
    for (int index = 0; index < report.m_arrColors.GetSize(); ++index) EXPECT_EQ(report.m_arrColors[index], test.colours[index]);
  }
}

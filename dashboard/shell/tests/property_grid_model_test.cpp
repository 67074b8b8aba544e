// What the property grid shows for each editor type, how edits go back into the model, and
// what an edit asks of the view (rename, refill, template scan).
#include <gtest/gtest.h>

#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/tests/engine_test_support.h"
#include "dashboard/resources/DashboardStrings.h"
#include "dashboard/shell/PropertyGridModel.h"

namespace {

class GridModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(doc_.OnNewDocument());
    auto report = std::make_unique<CMyReport>();
    report->SetValue(IDS_NAME, u"Sales");
    report->SetValue(IDS_REPORT_TYPE, u"Table Report");
    report_ = report.get();
    doc_.m_arrReports.Add(std::move(report));
  }
  // A template-driven property is always visible; it goes into the shown report.
  CMyProperty& AddProperty(int type, const CString& value) {
    CString name;
    name.Format(u"Test:Type %d", type);
    if (CMyProperty* existing = report_->FindProperty(name)) {
      existing->m_strValue = value;
      return *existing;
    }
    return *report_->AddProperty(std::make_unique<CMyProperty>(name, type, value));
  }
  const GridItem* FindItem(const std::vector<GridGroup>& groups, const CMyProperty* property) {
    for (const GridGroup& group : groups) {
      for (const GridItem& item : group.items) {
        if (item.property == property) return &item;
      }
    }
    return nullptr;
  }
  // The item lives in the groups: they must outlive the pointer.
  const GridItem* FindItem(std::vector<GridGroup>&&, const CMyProperty*) = delete;

  TempHome home_;
  CDashboardDoc doc_;
  CMyReport* report_ = nullptr;
};

TEST_F(GridModel, ItemKindAndInitialValuePerEditorType) {
  struct Case {
    int type;
    const char16_t* value;
    GridItemKind kind;
    const char16_t* text;  // text and choice items
    long number;
    bool flag;
    int options;
    const char16_t* description;
  };
  const Case cases[] = {
      {kPropText, u"abc", GridItemKind::Text, u"abc", 0, false, 0, u""},
      {kPropCubeFile, u"/c/sales.cub", GridItemKind::CubeFile, u"/c/sales.cub", 0, false, 0, u""},
      {kPropMdx, u"SELECT", GridItemKind::Mdx, u"SELECT", 0, false, 0, u""},
      {kPropHtmlTemplate, u"<b>", GridItemKind::HtmlTemplate, u"<b>", 0, false, 0, u""},
      {kPropFont, u"001201Verdana", GridItemKind::Font, u"001201Verdana", 0, false, 0, u""},
      {kPropHtmlFontFace, u"Arial", GridItemKind::EditableChoice, u"Arial", 0, false, 3, u"HTML Font"},
      {kPropFontWeight, u"Bold", GridItemKind::EditableChoice, u"Bold", 0, false, 2, u"Font Weight"},
      {kPropColor, u"12abc", GridItemKind::Colour, u"12abc", 12, false, 0, u""},
      {kPropColor, u"", GridItemKind::Colour, u"", 0, false, 0, u""},
      {kPropBackgroundType, u"Regular", GridItemKind::Choice, u"Regular", 0, false, 3, u"Background Type"},
      {kPropInteger, u" 42px", GridItemKind::Integer, u" 42px", 42, false, 0, u""},
      {kPropBoolean, u"1", GridItemKind::Boolean, u"1", 0, true, 0, u""},
      {kPropBoolean, u"true", GridItemKind::Boolean, u"true", 0, false, 0, u""},
      {kPropColorPalette, u"255;0", GridItemKind::ColorPalette, u"255;0", 0, false, 0, u""},
      {kPropGradientType, u"Upward", GridItemKind::Choice, u"Upward", 0, false, 5, u"Gradient Type"},
      {kPropReportType, u"390", GridItemKind::Choice, u"Table Report", 0, false, 5, u"Report Types"},
      {kPropOrientation, u"Vertical", GridItemKind::Choice, u"Vertical", 0, false, 2, u"Orientation"},
      {kPropPortletPosition, u"main_row2", GridItemKind::Choice, u"main_row2", 0, false, 3, u"Position"},
  };
  doc_.m_pShownItem = report_;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << CString(c.value).ToUtf8());
    CMyProperty& property = AddProperty(c.type, c.value);
    const auto groups = BuildPropertyGridModel(doc_);
    const GridItem* item = FindItem(groups, &property);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, c.kind);
    EXPECT_EQ(item->text, CString(c.text));
    EXPECT_EQ(item->number, c.number);
    EXPECT_EQ(item->flag, c.flag);
    EXPECT_EQ(item->options.GetSize(), c.options);
    EXPECT_EQ(item->description, CString(c.description));
    EXPECT_EQ(item->label, CString(u"Type ") + CString(std::to_string(c.type)));
  }
  const auto groups = BuildPropertyGridModel(doc_);
  const GridItem* font = FindItem(groups, report_->FindProperty(u"Test:Type 5"));
  EXPECT_EQ(font->font.points, 12);
  EXPECT_FALSE(font->font.italic);
  EXPECT_EQ(font->font.weight, 700);
  EXPECT_EQ(font->font.face, CString(u"Verdana"));
}

TEST_F(GridModel, GroupsFollowCategoryOrderAndNothingShownGivesNone) {
  EXPECT_TRUE(BuildPropertyGridModel(doc_).empty());
  doc_.m_pShownItem = report_;
  const auto groups = BuildPropertyGridModel(doc_);
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(groups[0].name, CString(u"General"));
  EXPECT_EQ(groups[0].items[0].label, CString(u"Report Type"));
  // A table report shows no chart categories.
  for (const GridGroup& group : groups) EXPECT_NE(group.name, CString(u"Pies"));
}

TEST_F(GridModel, WriteBackByValueKind) {
  struct Case {
    int type;
    GridValue value;
    const char16_t* stored;
  };
  FontDescription font;
  font.face = u"Courier New";
  font.points = 9;
  font.italic = true;
  font.weight = 700;
  const Case cases[] = {
      {kPropText, CString(u"new text"), u"new text"},
      {kPropColor, 0x00FF8040L, u"16744512"},
      {kPropInteger, 65535L, u"65535"},
      {kPropBoolean, true, u"1"},
      {kPropBoolean, false, u"0"},
      {kPropFont, font, u"000911Courier New"},
      {kPropReportType, CString(u"Pie Report"), u"391"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CMyProperty& property = c.type == kPropReportType ? *report_->FindProperty(LoadDashboardString(IDS_REPORT_TYPE))
                                                      : AddProperty(c.type, u"old");
    WriteBackValue(property, c.value);
    EXPECT_EQ(property.m_strValue, CString(c.stored));
  }
}

TEST_F(GridModel, DependencyValueInAnotherCaseDisablesTheTarget) {
  CMyProperty& owner = AddProperty(kPropBackgroundType, u"REGULAR");
  CMyProperty& target = AddProperty(kPropColor, u"0");
  owner.AddDependency(&target, u"Regular|None");
  auto states = DependencyStates(owner);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].first, &target);
  EXPECT_FALSE(states[0].second);
  owner.m_strValue = u"Vertical Gradient";
  EXPECT_TRUE(DependencyStates(owner)[0].second);
}

TEST_F(GridModel, EditsTellTheViewWhatToDoAndMarkTheDocument) {
  doc_.m_pShownItem = report_;
  CMyProperty& name = *report_->FindProperty(LoadDashboardString(IDS_NAME));
  PropertyChange change = OnGridValueChanged(doc_, name, CString(u"Revenue"));
  EXPECT_TRUE(change.rename_tree_item);
  EXPECT_FALSE(change.refill_grid);
  EXPECT_EQ(report_->GetValue(IDS_NAME), CString(u"Revenue"));
  EXPECT_TRUE(doc_.IsModified());

  CMyProperty& type = *report_->FindProperty(LoadDashboardString(IDS_REPORT_TYPE));
  change = OnGridValueChanged(doc_, type, CString(u"Pie Report"));
  EXPECT_TRUE(change.refill_grid);
  EXPECT_FALSE(change.scan_templates);
  EXPECT_TRUE(report_->FindProperty(LoadDashboardString(IDS_PIES_RADIUS))->m_bVisible);

  // A template with a new text tag brings its property.
  CMyProperty& portlet = *report_->FindProperty(LoadDashboardString(IDS_PORTLET_TEMPLATE));
  change = OnGridValueChanged(doc_, portlet, CString(u"<b>[pelmaristext:headline]</b>"));
  EXPECT_TRUE(change.refill_grid);
  EXPECT_TRUE(change.scan_templates);
  EXPECT_TRUE(report_->HasProperty(u"Portlet:headline"));
}

// A group's reports follow its orientation, so each keeps a position the grid lists and the
// page shows; positions of other groups and other texts stay.
TEST_F(GridModel, ReportsFollowTheirGroupsOrientation) {
  doc_.m_pShownItem = &doc_.m_dashboard;
  CMyProperty* orientation = doc_.m_dashboard.FindProperty(u"main:Orientation");
  ASSERT_NE(orientation, nullptr);
  const std::pair<const char16_t*, const char16_t*> moves[] = {
      {u"main_row1", u"main_column1"}, {u"MAIN_ROW2", u"main_column2"}, {u"side_row1", u"side_row1"},
      {u"main_rowx", u"main_rowx"},    {u"main_row", u"main_row"},       {u"", u""}};
  std::vector<CMyReport*> reports;
  for (const auto& [before, after] : moves) {
    auto report = std::make_unique<CMyReport>();
    report->SetValue(IDS_POSITION, before);
    reports.push_back(report.get());
    doc_.m_arrReports.Add(std::move(report));
  }
  OnGridValueChanged(doc_, *orientation, CString(u"Vertical"));
  for (size_t report_idx = 0; report_idx < reports.size(); ++report_idx) {
    SCOPED_TRACE(CString(moves[report_idx].first).ToUtf8());
    EXPECT_EQ(reports[report_idx]->GetValue(IDS_POSITION), CString(moves[report_idx].second));
  }
  doc_.m_arrPortletPositions.RemoveAll();
  BuildPropertyGridModel(doc_);
  EXPECT_EQ(doc_.m_arrPortletPositions[0], CString(u"main_column1"));

  OnGridValueChanged(doc_, *orientation, CString(u"Horizontal"));
  EXPECT_EQ(reports[0]->GetValue(IDS_POSITION), CString(u"main_row1"));
  EXPECT_EQ(reports[1]->GetValue(IDS_POSITION), CString(u"main_row2"));
}

}  // namespace

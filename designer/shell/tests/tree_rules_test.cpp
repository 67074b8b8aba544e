// The project tree's rules without its window: names, builders, time levels, aggregates,
// sorted places and the check before a build.
#include "designer/shell/CubeObjectBuilders.h"
#include "designer/shell/CubeObjectNames.h"
#include "designer/shell/MeasureDlg.h"
#include "designer/shell/ProjectValidation.h"
#include "designer/shell/tests/dialog_test_support.h"
#include "designer/shell/tests/shell_test_support.h"
#include "designer/model/TransformationGroupRanges.h"
#include "platform/core/exceptions.h"

namespace {

class TreeRulesTest : public DialogTest {
 protected:
  CField* Field(const CString& name, int32_t type = kAdVarChar) { return AddField(*sales_, name, type); }
};

TEST_F(TreeRulesTest, NameRules) {
  CField* name = Field(u"Name");
  EXPECT_EQ(BuildDimensionFromField(doc_, *name).dimension->m_strName, u"_name");
  EXPECT_EQ(BuildDimensionFromField(doc_, *name).dimension->m_strName, u"_name1");
  EXPECT_EQ(BuildDimensionFromField(doc_, *name).dimension->m_strName, u"_name2");

  CField* odd = Field(u"Net:Sales/Q1");
  const CBuiltDimension built = BuildDimensionFromField(doc_, *odd);
  EXPECT_EQ(built.dimension->m_strName, u"Net-Sales-Q1");
  EXPECT_EQ(built.level->m_strName, u"Net*Sales*Q1");
  EXPECT_EQ(BuildMeasureFromField(doc_, *odd, 1)->m_strName, u"Net*Sales*Q1");
  EXPECT_EQ(MakeUniqueLevelName(*built.dimension, u"Caf\u00e9 \u4e2d"), u"Caf\u00e9 *");

  CField* parent = Field(u"Parent");
  EXPECT_EQ(BuildLevelFromField(doc_, *built.dimension, *parent)->m_strName, u"Parent1");
  EXPECT_EQ(BuildLevelFromField(doc_, *built.dimension, *parent)->m_strName, u"Parent2");

  EXPECT_EQ(BuildMeasureFromField(doc_, *amount_, 2)->m_strName, u"Amount");
  EXPECT_EQ(BuildMeasureFromField(doc_, *amount_, 1)->m_strName, u"Amount");  // another aggregate
  EXPECT_EQ(BuildMeasureFromField(doc_, *amount_, 2)->m_strName, u"Amount1");

  const CString long_name(std::u16string(80, u'x'));
  EXPECT_EQ(BuildMeasureFromField(doc_, *Field(long_name), 1)->m_strName, CString(std::u16string(60, u'x')));
}

TEST_F(TreeRulesTest, AggregatesAndTheRefusalOfATextField) {
  const CString expected[] = {u"Sum", u"Count", u"Sum", u"Max", u"Min"};
  for (int code = 0; code <= 4; ++code) EXPECT_EQ(AggregateTextForCode(code, *amount_), expected[code]) << code;
  EXPECT_EQ(AggregateTextForCode(0, *gender_), u"Count");
  // Every aggregate the dialogs offer has a code that gives it back; any other text has none.
  for (const CString& aggregate : CMeasureDlg::GetAggregates()) {
    const int code = AggregateCodeForText(aggregate);
    EXPECT_NE(code, 0) << aggregate.ToUtf8();
    EXPECT_EQ(AggregateTextForCode(code, *gender_), aggregate);
  }
  EXPECT_EQ(AggregateCodeForText(u"Avg"), 0);
  EXPECT_EQ(AggregateCodeForText(u""), 0);

  std::vector<RecordedMessage> messages;
  RecordingView diagram(kTableViewClass, &messages);
  doc_.AddView(&diagram);
  pelmaris::core::GetHeadlessMessageLoop().Clear();
  for (int code : {2, 3, 4}) {
    EXPECT_EQ(BuildMeasureFromField(doc_, *gender_, code), nullptr);
    EXPECT_EQ(TakeMessages(), std::vector<CString>{u"This field must be converted to NUMBER datatype first."});
  }
  PumpPosted();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], (RecordedMessage{kTableViewClass, WM_ADD_TRANSFORMED_FIELD,
                                          reinterpret_cast<WPARAM>(gender_), 33064}));
  EXPECT_EQ(doc_.m_arrMeasures.GetSize(), 0);
  CMeasure* count = BuildMeasureFromField(doc_, *gender_, 0);
  EXPECT_EQ(count->m_strAggregate, u"Count");
  EXPECT_EQ(count->GetExpression(query_), u"{Customer}.{Gender}");
  EXPECT_EQ(count->m_nValueType, kTypeClassText);
  doc_.RemoveView(&diagram);
}

TEST_F(TreeRulesTest, TimeLevelsGiveNameTypeExpressionAndOrdering) {
  struct Row {
    const char16_t* keyword;
    const char16_t* name;
    const char16_t* type;
    int value_type;
    const char16_t* expression;
    const char16_t* ordering;
  };
  const Row rows[] = {
      {u"year", u"Year", u"YEAR", 2, u"Year({Sales}.{Day})", nullptr},
      {u"yearquarter", u"Year-Quarter", u"REGULAR", 3, u"Year({Sales}.{Day}) & \"-Q\" & DatePart(\"q\",{Sales}.{Day})", nullptr},
      {u"quarter", u"Quarter name", u"QUARTER", 3, u"\"Q\" & DatePart(\"q\",{Sales}.{Day})", nullptr},
      {u"month", u"Month name", u"MONTH", 3, u"MonthName(Month({Sales}.{Day}))", u"Month({Sales}.{Day})"},
      {u"yearmonth", u"Year-Month", u"REGULAR", 3, u"MonthName(Month({Sales}.{Day})) & \" \" &   Year({Sales}.{Day})",
       u"Year({Sales}.{Day})*100 + Month({Sales}.{Day})"},
      {u"weekofyear", u"Week of year", u"WEEK", 2, u"DatePart(\"ww\",{Sales}.{Day})", nullptr},
      {u"weekday", u"Weekday name", u"DAYOFWEEK", 3, u"WeekdayName(Weekday({Sales}.{Day}))", u"Weekday({Sales}.{Day})"},
      {u"day", u"Day", u"DAY", 2, u"Day({Sales}.{Day})", nullptr},
      {u"hour", u"Hour", u"HOUR", 2, u"Hour({Sales}.{Day})", nullptr},
      {u"minute", u"Minute", u"MINUTE", 2, u"Minute({Sales}.{Day})", nullptr},
  };
  CDimension* time = AddDimension(doc_, u"Time", kDimensionTime);
  for (const Row& row : rows) {
    SCOPED_TRACE(CString(row.keyword).ToUtf8());
    CLevel* level = BuildTimeLevel(doc_, *time, *day_, row.keyword);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->m_strName, row.name);
    EXPECT_EQ(level->m_strLevelType, row.type);
    EXPECT_EQ(level->m_nValueType, row.value_type);
    EXPECT_EQ(level->GetExpression(query_), row.expression);
    if (!row.ordering) {
      EXPECT_EQ(level->m_arrProperties.GetSize(), 0);
      EXPECT_EQ(level->m_strSortBy, u"Name Value");
      continue;
    }
    ASSERT_EQ(level->m_arrProperties.GetSize(), 1);
    EXPECT_EQ(level->m_arrProperties[0]->m_strName, u"Ordering");
    EXPECT_EQ(level->m_arrProperties[0]->m_nValueType, 2);
    EXPECT_EQ(level->m_arrProperties[0]->GetExpression(query_->GetIdentifier()), row.ordering);
    EXPECT_EQ(level->m_strSortBy, u"Property Ordering");
  }
  EXPECT_EQ(BuildTimeLevel(doc_, *time, *day_, u"Year"), nullptr);  // keywords are exact
}

TEST_F(TreeRulesTest, BlocksOfMonthYearToDateAndAnnualTotalsLineByLine) {
  const CString prologue =
      u"refdate=Now\r\next=\"th\"\r\nIf Day(refdate)=1 or Day(refdate)=21 or Day(refdate)=31 Then\r\n  ext=\"st\"\r\n"
      u"ElseIf Day(refdate)=2 or Day(refdate)=22 Then\r\n  ext=\"nd\"\r\nElseIf Day(refdate)=3 or Day(refdate)=23 Then\r\n"
      u"  ext=\"rd\"\r\nEnd If\r\n";
  const CString in_year =
      u"If Month({T}.{F})<Month(refdate) or (Month({T}.{F})=Month(refdate) and Day({T}.{F})<=Day(refdate)) Then\r\n";
  const CString m = prologue + u"If Day({T}.{F})<=Day(refdate) Then\r\n  value=\"before \" & Day(refdate) & ext & \" of month\"\r\n"
                               u"Else\r\n  value=\"after \" & Day(refdate) & ext & \" of month\"\r\nEnd If";
  const CString y = prologue + in_year +
                    u"  value=\"before the \" & Day(refdate) & ext & \" of \" & MonthName(Month(refdate))\r\nElse\r\n"
                    u"  value=\"after the \" & Day(refdate) & ext & \" of \" & MonthName(Month(refdate))\r\nEnd If";
  const CString a = u"refdate=Now\r\nrefyear=Year({T}.{F})\r\n" + in_year +
                    u"  refyear=Year({T}.{F})-1\r\nEnd If\r\nvalue=FormatDateTime(DateSerial(refyear,Month(refdate),"
                    u"Day(refdate))+1,2) & \"-\" & FormatDateTime(DateSerial(refyear+1,Month(refdate),Day(refdate)),2)\r\n";
  const CString mo = u"If Day({T}.{F})<=Day(Now) Then\r\n  value=0\r\nElse\r\n  value=1\r\nEnd If";
  const CString yo = in_year + u"  value=0\r\nElse\r\n  value=1\r\nEnd If";
  const CString ao = u"refyear=Year(Now)\r\n" + in_year + u"  value=Year({T}.{F})-1\r\nElse\r\n  value=Year({T}.{F})\r\nEnd If";
  const std::tuple<const char16_t*, CString, CString> rows[] = {{u"mtd", m, mo}, {u"ytd", y, yo}, {u"mat", a, ao}};
  for (const auto& [keyword, expression, ordering] : rows) {
    const auto entry = FindTimeLevelTemplate(keyword);
    ASSERT_TRUE(entry);
    EXPECT_EQ(ExpandTimeLevelText(entry->expression, u"{T}.{F}"), expression) << CString(keyword).ToUtf8();
    EXPECT_EQ(ExpandTimeLevelText(entry->ordering, u"{T}.{F}"), ordering) << CString(keyword).ToUtf8();
    EXPECT_EQ(entry->valueType, 3);
  }
}

TEST_F(TreeRulesTest, TimeDimensionAndRangeGroupedLevels) {
  CField* order_date = Field(u"OrderDate", kAdDate);
  const CBuiltDimension built = BuildTimeDimensionFromField(doc_, *order_date, u"yearmonth");
  EXPECT_EQ(built.dimension->m_strName, u"OrderDate-yearmonth");
  EXPECT_EQ(built.dimension->m_nType, kDimensionTime);
  ASSERT_EQ(built.dimension->m_arrLevels.GetSize(), 1);
  EXPECT_EQ(built.level->m_strName, u"Year-Month");
  EXPECT_EQ(built.level->m_strSortBy, u"Property Ordering");

  // Re-binding a level to a range-grouped field twice keeps one "Ordering" property.
  CField* band = Field(u"Amount Transformed");
  band->m_nKind = kFieldTransformed;
  band->AddTransformation(std::make_unique<CTransformationGroupRanges>());
  CLevel* level = AddLevel(*built.dimension, u"Band", query_, u"x");
  AddProperty(*level, u"ORDERING", query_, u"old");
  SetLevelFromField(doc_, *level, *band);
  SetLevelFromField(doc_, *level, *band);
  ASSERT_EQ(level->m_arrProperties.GetSize(), 1);
  EXPECT_EQ(level->m_arrProperties[0]->GetExpression(query_->GetIdentifier()), u"#{Sales}.{Amount Transformed}#");
  EXPECT_EQ(level->m_arrProperties[0]->m_nValueType, 2);
  EXPECT_EQ(level->GetExpression(query_), u"{Sales}.{Amount Transformed}");
}

TEST_F(TreeRulesTest, SortedPlaces) {
  std::vector<const CDimension*> dimensions;
  for (const char16_t* name : {u"b", u"A", u"c"}) {
    auto dimension = std::make_unique<CDimension>(&doc_, name, kDimensionStandard);
    dimensions.insert(dimensions.begin() + SortedDimensionPosition(dimensions, name), dimension.get());
    doc_.m_arrDimensions.Add(std::move(dimension));
  }
  ASSERT_EQ(dimensions.size(), 3u);
  EXPECT_EQ(dimensions[0]->m_strName + dimensions[1]->m_strName + dimensions[2]->m_strName, u"Abc");

  std::vector<const CMeasure*> measures;
  const std::pair<const char16_t*, const char16_t*> rows[] = {{u"b", u"Sum"}, {u"A", u"Sum"}, {u"c", u"Sum"},
                                                               {u"b", u"Count"}, {u"B", u"Sum"}};
  std::vector<std::unique_ptr<CMeasure>> owned;
  for (const auto& [name, aggregate] : rows) {
    owned.push_back(std::make_unique<CMeasure>(kMeasureStored, &doc_, name));
    owned.back()->m_strAggregate = aggregate;
    measures.insert(measures.begin() + SortedMeasurePosition(measures, *owned.back()), owned.back().get());
  }
  std::vector<CString> captions;
  for (const CMeasure* measure : measures) captions.push_back(measure->m_strName + u"/" + measure->m_strAggregate);
  EXPECT_EQ(captions, (std::vector<CString>{u"A/Sum", u"b/Count", u"B/Sum", u"b/Sum", u"c/Sum"}));
}

TEST_F(TreeRulesTest, FindLevelByUniqueName) {
  CDimension* time = AddDimension(doc_, u"Time");
  CLevel* year = AddLevel(*time, u"Year", query_, u"");
  EXPECT_EQ(doc_.FindLevelByUniqueName(u"[Time].[Year]"), year);
  EXPECT_EQ(doc_.FindLevelByUniqueName(u"[].[Year]"), nullptr);
  EXPECT_EQ(doc_.FindLevelByUniqueName(u"Time.Year"), nullptr);
  EXPECT_EQ(doc_.FindLevelByUniqueName(u"[Time].[year]"), nullptr);
}

class ValidationTest : public TreeRulesTest {
 protected:
  void SetUp() override {
    TreeRulesTest::SetUp();
    second_ = AddQuery(doc_, u"Second");
    AddField(*AddTable(*second_, u"Sales"), u"Amount", kAdDouble);
    product_ = AddDimension(doc_, u"Product");
    name_ = AddLevel(*product_, u"Name", query_, u"{Sales}.{Amount}");
    name_->SetExpression(second_->GetIdentifier(), u"{Sales}.{Amount}");
    AddProperty(*name_, u"Colour", query_, u"1");
  }
  // Checks with the real script host and counts what was checked, per query.
  ExpressionCheck Counting() {
    return [this](const CQuery& query, const CString& expression) {
      checked_.push_back(query.m_strName + u":" + expression);
      return ScriptHostExpressionCheck(doc_)(query, expression);
    };
  }
  std::vector<CValidationFailure> Validate() {
    std::vector<CValidationFailure> failures;
    try {
      ValidateProject(doc_, {product_}, Counting(), [&](const CValidationFailure& failure) { failures.push_back(failure); });
    } catch (const CUserException&) {
      if (failures.empty()) failures.push_back({});
    }
    return failures;
  }

  CQuery* second_ = nullptr;
  CDimension* product_ = nullptr;
  CLevel* name_ = nullptr;
  std::vector<CString> checked_;
};

TEST_F(ValidationTest, EachExpressionOncePerQueryWithThatQuerysText) {
  EXPECT_TRUE(Validate().empty());
  EXPECT_EQ(checked_, (std::vector<CString>{u"Query1:{Sales}.{Amount}", u"Query1:1", u"Second:{Sales}.{Amount}",
                                            u"Second:"}));
}

TEST_F(ValidationTest, AFaultInTheSecondQueryNamesThatQueryAndTheProperty) {
  name_->m_arrProperties[0]->SetExpression(second_->GetIdentifier(), u"1 +* (");
  const auto failures = Validate();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].level, name_);
  EXPECT_EQ(failures[0].property, name_->m_arrProperties[0]);
  EXPECT_EQ(failures[0].queryIndex, 1);
}

TEST_F(ValidationTest, ParentChildRules) {
  product_->m_nType = kDimensionParentChild;
  auto failures = Validate();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].level, name_);
  EXPECT_EQ(failures[0].queryIndex, -1);
  EXPECT_EQ(TakeMessages(), std::vector<CString>{u"[Product] is a parent-child dimension.\r\n\r\nThe level [Name] must "
                                                 u"have KEY and PARENT properties."});

  AddProperty(*name_, u"key", query_, u"1");
  AddProperty(*name_, u"Parent", query_, u"2");
  EXPECT_TRUE(Validate().empty());

  AddLevel(*product_, u"Extra", query_, u"");
  failures = Validate();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].level, nullptr);  // no dialog for this one
  EXPECT_EQ(TakeMessages(), std::vector<CString>{u"[Product] is a parent-child dimension.\r\n\r\nIt requires only one "
                                                 u"level.\r\n\r\nPlease remove all other levels."});
}

}  // namespace

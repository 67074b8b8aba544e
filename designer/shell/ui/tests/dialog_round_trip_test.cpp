// The designer's dialogs as a table of round trips on the FoodMart sample project: each window
// shows what the model holds, and OK without a change leaves the saved project byte-identical.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <tuple>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/cube_build/TaskSchedulerDlg.h"
#include "designer/cube_build/ui/CubeBuildWindows.h"
#include "designer/model/ScriptHost.h"
#include "designer/model/TransformationGroupOneToOneMapping.h"
#include "designer/model/TransformationGroupRanges.h"
#include "designer/shell/AddFilterDlg.h"
#include "designer/shell/CalculatedMemberDlg.h"
#include "designer/shell/DialogChecks.h"
#include "designer/shell/DimensionDlg.h"
#include "designer/shell/DimensionLevelDlg.h"
#include "designer/shell/FilterDistinctValuesDlg.h"
#include "designer/shell/FixedMoveableDateDlg.h"
#include "designer/shell/MeasureDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "designer/sources/JoinPropertiesDlg.h"
#include "designer/sources/SourcesIds.h"
#include "designer/sources/ui/SourcesWindows.h"
#include "designer/transform/GroupIntoRangesDlg.h"
#include "designer/transform/OneToOneMappingDlg.h"
#include "designer/transform/RangeDlg.h"
#include "designer/transform/ui/TransformWindows.h"
#include "platform/ui/testing/dialog_round_trip.h"

namespace {

using pelmaris::ui::testing::ControlPicture;
using pelmaris::ui::testing::RoundTrip;
using pelmaris::ui::testing::RoundTripResult;

CMeasure* FirstStoredMeasure(CTarnwickDoc& doc) {
  for (const auto& measure : doc.m_arrMeasures) {
    if (measure->m_nKind == kMeasureStored) return measure.get();
  }
  return nullptr;
}

CField* FindField(CTarnwickDoc& doc, const CString& table, const CString& field) {
  for (const auto& each_table : doc.m_arrQueries[0]->m_arrTables) {
    if (each_table->m_strDisplayName != table) continue;
    for (const auto& each_field : each_table->m_arrFields) {
      if (each_field->m_strName == field) return each_field.get();
    }
  }
  return nullptr;
}

CCriteria* CriterionOn(CTarnwickDoc& doc, const CField* field) {
  for (const auto& criterion : doc.m_arrQueries[0]->m_criterias) {
    if (criterion->m_pField == field) return criterion.get();
  }
  return nullptr;
}

template <class Step>
Step* StepOf(CField* field) {
  if (!field) return nullptr;
  for (const auto& step : field->m_arrTransformations) {
    if (auto* found = dynamic_cast<Step*>(step.get())) return found;
  }
  return nullptr;
}

CRange MakeRange(const CString& label, double lower, double upper) {
  CRange range;
  range.m_strLabel = label;
  range.m_dLowerBound = lower;
  range.m_dUpperBound = upper;
  range.m_bLowerIncluded = false;
  range.m_bUpperIncluded = true;
  range.m_nBoundsPresent = kRangeLowerBound | kRangeUpperBound;
  return range;
}

// Values no dialog starts from, put into the sample project before it is saved the first time.
void AddStoredValues(CTarnwickDoc& doc) {
  CQuery& query = *doc.m_arrQueries[0];
  query.m_arrRelations[0]->m_nJoinType = kJoinLeft;
  for (const auto& [table, field, op, value] :
       {std::tuple{u"customer", u"gender", u"does not equal", u"F"},
        std::tuple{u"sales_fact_1997", u"store_sales", u"is one of", u"1.5\r\n2"}}) {
    auto criterion = std::make_unique<CCriteria>();
    criterion->m_pField = FindField(doc, table, field);
    criterion->m_strOperator = op;
    criterion->m_strValue = value;
    criterion->m_nGroup = 2;
    query.m_criterias.Add(std::move(criterion));
  }
  CMeasure* margin = AddCalculatedMember(doc, u"Margin", u"[Measures].[Store Sales]-[Measures].[Store Cost]");
  margin->m_strFormat = WriteNumberFormat(u"3", 0);
  CLevel& level = *doc.FindDimension(u"Store")->m_arrLevels[0];
  AddProperty(level, u"State", &query, u"{store}.{store_state}");
  level.m_strSortBy = u"Property State";
  level.m_nHideBlankMembers = 1;
  auto ranges = std::make_unique<CTransformationGroupRanges>();
  // In the order the ranges dialog keeps them.
  ranges->m_arrRanges.Add(std::make_unique<CRange>(MakeRange(u"Small", -10, 1234567)));
  ranges->m_arrRanges.Add(std::make_unique<CRange>(MakeRange(u"Large", 1234567, 2345678.25)));
  FindField(doc, u"sales_fact_1997", u"unit_sales")->m_arrTransformations.Add(std::move(ranges));
  auto mapping = std::make_unique<CTransformationGroupOneToOneMapping>();
  for (const auto& [name, values] : {std::pair{u"Women", u"F"}, std::pair{u"Men", u"M"}}) {
    auto category = std::make_unique<COneToOneAssociation>();
    category->m_strCategory = name;
    category->m_arrValues.Add(values);
    mapping->m_arrCategories.Add(std::move(category));
  }
  mapping->m_strDefaultCategory = u"Men";
  FindField(doc, u"customer", u"gender")->m_arrTransformations.Add(std::move(mapping));
}

void WriteUtf16Lines(const CString& path, std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  WriteBytes(path, bytes);
}

struct Row {
  const char* name;
  // The logic on the project, loaded as its command loads it; null when the project lacks it.
  std::function<std::unique_ptr<CDialogLogic>(CTarnwickDoc&)> make;
  std::function<std::string(const CDialogLogic&)> describe;
  std::function<void(CDialogLogic&, CTarnwickDoc&)> store;  // what the command does after OK
  std::vector<ControlPicture> expected;
};

void KeepsNothing(CDialogLogic&, CTarnwickDoc&) {}

std::unique_ptr<CDialogLogic> ModifyCriterion(CTarnwickDoc& doc, const CString& table, const CString& field) {
  CCriteria* criterion = CriterionOn(doc, FindField(doc, table, field));
  if (!criterion) return nullptr;
  auto logic = std::make_unique<CAddFilterDlg>(criterion->m_pField, &doc);
  logic->m_fieldText = FieldReferenceText(*criterion->m_pField);
  logic->m_operator = criterion->m_strOperator;
  logic->m_value = criterion->m_strValue;
  return logic;
}

std::string DescribeCriterion(const CDialogLogic& logic) {
  const auto& dialog = static_cast<const CAddFilterDlg&>(logic);
  return (dialog.m_fieldText + u"|" + dialog.m_operator + u"|" + dialog.m_value).ToUtf8();
}

void StoreCriterion(CDialogLogic& logic, CTarnwickDoc& doc) {
  const auto& dialog = static_cast<const CAddFilterDlg&>(logic);
  CCriteria* criterion = CriterionOn(doc, dialog.m_pField);
  criterion->m_strOperator = dialog.m_operator;
  criterion->m_strValue = dialog.m_value;
}

std::string DescribeRange(const CRange& range) {
  std::ostringstream out;
  out.precision(17);
  out << range.m_strLabel.ToUtf8() << '|' << range.m_dLowerBound << '|' << range.m_dUpperBound << '|'
      << range.m_bLowerIncluded << range.m_bUpperIncluded << '|' << range.m_nBoundsPresent << ';';
  return out.str();
}

std::vector<Row> Rows(const TempFolder& folder) {
  return {
      {"dimension Store",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         CDimension* store = doc.FindDimension(u"Store");
         if (!store) return nullptr;
         auto logic = std::make_unique<CDimensionDlg>(store, &doc);
         logic->LoadFromDimension();
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CDimensionDlg&>(logic);
         std::ostringstream out;
         out << dialog.m_name.ToUtf8() << '|' << dialog.m_kind << '|' << dialog.m_allLevelName.ToUtf8() << '|'
             << dialog.m_allowSameNameSiblings;
         return out.str();
       },
       [](CDialogLogic& logic, CTarnwickDoc&) { static_cast<CDimensionDlg&>(logic).StoreToDimension(); },
       {{CDimensionDlg::IDC_NAME, "text", "Store"},
        {CDimensionDlg::IDC_STANDARD, "radio", "This is a STANDARD dimension", 1},
        {CDimensionDlg::IDC_TIME, "radio", "This is a TIME dimension", 0},
        {CDimensionDlg::IDC_PARENT_CHILD, "radio", "This is a PARENT-CHILD dimension", 0},
        {CDimensionDlg::IDC_SAME_NAME_SIBLINGS, "check", wxString(), 0}}},
      {"first stored measure",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         CMeasure* measure = FirstStoredMeasure(doc);
         if (!measure) return nullptr;
         auto logic = std::make_unique<CMeasureDlg>(measure);
         logic->m_pDoc = &doc;
         logic->LoadFromMeasure();
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CMeasureDlg&>(logic);
         std::ostringstream out;
         out << dialog.m_name.ToUtf8() << '|' << dialog.m_value.ToUtf8() << '|' << dialog.m_aggregate.ToUtf8() << '|'
             << dialog.m_digits.ToUtf8() << '|' << dialog.m_hidden << '|' << dialog.m_thousandsSeparator << '|'
             << dialog.m_showAggregateInName;
         return out.str();
       },
       [](CDialogLogic& logic, CTarnwickDoc&) { static_cast<CMeasureDlg&>(logic).StoreToMeasure(); },
       {{CMeasureDlg::IDC_NAME, "text", "Unit Sales"}, {CMeasureDlg::IDC_HIDDEN, "check", wxString(), 0}}},
      {"modify criterion does not equal",
       [](CTarnwickDoc& doc) { return ModifyCriterion(doc, u"customer", u"gender"); }, DescribeCriterion, StoreCriterion,
       {{CAddFilterDlg::IDC_FIELD, "text", "{customer}.{gender}"},
        {CAddFilterDlg::IDC_OPERATOR, "choice", "does not equal"},
        {CAddFilterDlg::IDC_SINGLE_VALUE, "text", "F"}}},
      {"modify criterion is one of",
       [](CTarnwickDoc& doc) { return ModifyCriterion(doc, u"sales_fact_1997", u"store_sales"); }, DescribeCriterion,
       StoreCriterion,
       {{CAddFilterDlg::IDC_FIELD, "text", "{sales_fact_1997}.{store_sales}"},
        {CAddFilterDlg::IDC_OPERATOR, "choice", "is one of"},
        {CAddFilterDlg::IDC_LIST_VALUE, "text", "1.5\n2"}}},
      {"filter distinct values",
       [&folder](CTarnwickDoc&) -> std::unique_ptr<CDialogLogic> {
         WriteUtf16Lines(folder.File("values.log"), u"M\r\nF\r\n");
         return std::make_unique<CFilterDistinctValuesDlg>(true, folder.File("values.log"));
       },
       [](const CDialogLogic& logic) { return static_cast<const CFilterDistinctValuesDlg&>(logic).m_result.ToUtf8(); },
       KeepsNothing,
       {{CFilterDistinctValuesDlg::IDC_VALUES, "listctrl", wxString(), -1, -1, {"F", "M"}}}},
      {"join properties",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         CQuery* query = doc.m_arrQueries[0];
         const CRelation& relation = *query->m_arrRelations[0];
         auto logic = std::make_unique<CJoinPropertiesDlg>(query);
         logic->m_nJoinType = relation.m_nJoinType;
         logic->m_pField = relation.m_pFirstField;
         logic->m_pRelatedField = relation.m_pSecondField;
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CJoinPropertiesDlg&>(logic);
         std::ostringstream out;
         out << dialog.m_nJoinType << '|' << dialog.m_pField << '|' << dialog.m_pRelatedField;
         return out.str();
       },
       [](CDialogLogic& logic, CTarnwickDoc& doc) {
         const auto& dialog = static_cast<const CJoinPropertiesDlg&>(logic);
         CRelation& relation = *doc.m_arrQueries[0]->m_arrRelations[0];
         relation.m_nJoinType = dialog.m_nJoinType;
         relation.m_pFirstField = dialog.m_pField;
         relation.m_pSecondField = dialog.m_pRelatedField;
       },
       {{IDC_TABLE, "choice", "sales_fact_1997", -1, -1, {}, false},
        {IDC_FIELD, "choice", "time_id", -1, -1, {}, false},
        {IDC_RELATED_TABLE, "choice", "time_by_day", -1, -1, {}, false},
        {IDC_RELATED_FIELD, "choice", "time_id", -1, -1, {}, false},
        {IDC_JOIN_INNER, "radio", wxString(), 0},
        {IDC_JOIN_LEFT, "radio", wxString(), 1},
        {IDC_JOIN_RIGHT, "radio", wxString(), 0}}},
      {"fixed and moveable date",
       [](CTarnwickDoc&) { return std::make_unique<CFixedMoveableDateDlg>(u"EBM0000C"); },
       [](const CDialogLogic& logic) { return static_cast<const CFixedMoveableDateDlg&>(logic).m_code.ToUtf8(); },
       KeepsNothing,
       {{CFixedMoveableDateDlg::IDC_FIXED, "radio", wxString(), 0},
        {CFixedMoveableDateDlg::IDC_MOVEABLE, "radio", wxString(), 1},
        {CFixedMoveableDateDlg::IDC_BASE, "choice", "First day of current year"},
        {CFixedMoveableDateDlg::IDC_OFFSET, "text", "-12"},
        {CFixedMoveableDateDlg::IDC_UNIT, "choice", "Months"}}},
      {"calculated member",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         CMeasure* margin = doc.FindMeasure(u"Margin");
         if (!margin) return nullptr;
         auto logic = std::make_unique<CCalculatedMemberDlg>(margin);
         logic->m_pDoc = &doc;
         logic->LoadFromMeasure();
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CCalculatedMemberDlg&>(logic);
         return (dialog.m_name + u"|" + dialog.m_formula + u"|" + dialog.m_digits).ToUtf8() + '|' +
                std::to_string(dialog.m_thousandsSeparator);
       },
       [](CDialogLogic& logic, CTarnwickDoc&) { static_cast<CCalculatedMemberDlg&>(logic).StoreToMeasure(); },
       {{CCalculatedMemberDlg::IDC_NAME, "text", "Margin"},
        {CCalculatedMemberDlg::IDC_FORMULA, "text", "[Measures].[Store Sales]-[Measures].[Store Cost]"},
        {CCalculatedMemberDlg::IDC_DIGITS, "text", "3"},
        {CCalculatedMemberDlg::IDC_THOUSANDS, "check", wxString(), 0}}},
      {"dimension level",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         CDimension* store = doc.FindDimension(u"Store");
         auto logic = std::make_unique<CDimensionLevelDlg>(&doc, store->m_arrLevels[0], store);
         logic->LoadFromLevel();
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CDimensionLevelDlg&>(logic);
         CString text = dialog.m_name + u"|" + dialog.m_expression + u"|" + dialog.m_valueType + u"|" + dialog.m_sortBy +
                        u"|" + dialog.m_levelType + u"|";
         for (const auto& property : dialog.m_properties) text += property->m_strName + u";";
         return text.ToUtf8() + std::to_string(dialog.m_hideBlankMembers);
       },
       [](CDialogLogic& logic, CTarnwickDoc&) { static_cast<CDimensionLevelDlg&>(logic).StoreToLevel(); },
       {{CDimensionLevelDlg::IDC_NAME, "text", "Country"},
        {CDimensionLevelDlg::IDC_EXPRESSION, "text", "{store}.{store_country}"},
        {CDimensionLevelDlg::IDC_PROPERTIES, "listctrl", wxString(), -1, -1, {"State\t{store}.{store_state}"}},
        {CDimensionLevelDlg::IDC_SORT_BY, "choice", "Property State"},
        {CDimensionLevelDlg::IDC_LEVEL_TYPE, "choice", "REGULAR", -1, -1, {}, false},
        {CDimensionLevelDlg::IDC_HIDE_BLANK, "check", wxString(), 1}}},
      {"range",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         auto* step = StepOf<CTransformationGroupRanges>(FindField(doc, u"sales_fact_1997", u"unit_sales"));
         if (!step) return nullptr;
         auto logic = std::make_unique<CRangeDlg>();
         logic->LoadFromRange(*step->m_arrRanges[1]);
         return logic;
       },
       [](const CDialogLogic& logic) {
         CRange range;
         static_cast<const CRangeDlg&>(logic).StoreToRange(range);
         return DescribeRange(range);
       },
       [](CDialogLogic& logic, CTarnwickDoc& doc) {
         auto* step = StepOf<CTransformationGroupRanges>(FindField(doc, u"sales_fact_1997", u"unit_sales"));
         static_cast<CRangeDlg&>(logic).StoreToRange(*step->m_arrRanges[1]);
       },
       {{CRangeDlg::IDC_NAME, "text", "Large"},
        {CRangeDlg::IDC_LOWER_OPERATOR, "choice", ">"},
        {CRangeDlg::IDC_UPPER_OPERATOR, "choice", "<="},
        {CRangeDlg::IDC_LOWER_BOUND, "text", "1234567"},
        {CRangeDlg::IDC_UPPER_BOUND, "text", "2345678.25"}}},
      {"group into ranges",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         auto* step = StepOf<CTransformationGroupRanges>(FindField(doc, u"sales_fact_1997", u"unit_sales"));
         if (!step) return nullptr;
         auto logic = std::make_unique<CGroupIntoRangesDlg>(0);
         for (const auto& range : step->m_arrRanges) logic->m_arrRanges.Add(range->Clone());
         return logic;
       },
       [](const CDialogLogic& logic) {
         std::string text;
         for (const auto& range : static_cast<const CGroupIntoRangesDlg&>(logic).m_arrRanges) text += DescribeRange(*range);
         return text;
       },
       [](CDialogLogic& logic, CTarnwickDoc& doc) {
         auto& dialog = static_cast<CGroupIntoRangesDlg&>(logic);
         auto* step = StepOf<CTransformationGroupRanges>(FindField(doc, u"sales_fact_1997", u"unit_sales"));
         step->m_arrRanges.RemoveAll();
         while (!dialog.m_arrRanges.IsEmpty()) step->m_arrRanges.Add(dialog.m_arrRanges.Release(0));
       },
       {{CGroupIntoRangesDlg::IDC_RANGES, "listctrl", wxString(), -1, -1, {"Small\t>-10\t<=1234567", "Large\t>1234567\t<=2345678.25"}}}},
      {"one-to-one mapping with a default group",
       [&folder](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         auto* step = StepOf<CTransformationGroupOneToOneMapping>(FindField(doc, u"customer", u"gender"));
         if (!step) return nullptr;
         WriteUtf16Lines(folder.File("mapping.log"), u"F\r\nM\r\nX\r\n");
         auto logic = std::make_unique<COneToOneMappingDlg>();
         logic->m_strValuesFile = folder.File("mapping.log");
         logic->m_strDefaultCategory = step->m_strDefaultCategory;
         for (const auto& category : step->m_arrCategories) {
           logic->m_arrAssociations.Add(std::make_unique<COneToOneAssociation>(*category));
         }
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const COneToOneMappingDlg&>(logic);
         CString text = dialog.m_strDefaultCategory + u"|";
         for (const auto& category : dialog.m_arrAssociations) {
           text += category->m_strCategory + u":";
           for (const CString& value : category->m_arrValues) text += value + u",";
           text += u";";
         }
         return text.ToUtf8();
       },
       [](CDialogLogic& logic, CTarnwickDoc& doc) {
         auto& dialog = static_cast<COneToOneMappingDlg&>(logic);
         auto* step = StepOf<CTransformationGroupOneToOneMapping>(FindField(doc, u"customer", u"gender"));
         step->m_strDefaultCategory = dialog.m_strDefaultCategory;
         step->m_arrCategories.RemoveAll();
         while (!dialog.m_arrAssociations.IsEmpty()) step->m_arrCategories.Add(dialog.m_arrAssociations.Release(0));
       },
       {{COneToOneMappingDlg::IDC_VALUES, "listctrl", wxString(), -1, -1, {"X"}},
        {COneToOneMappingDlg::IDC_TREE, "tree", wxString(), -1, -1, {"Women", "  F", "Men", "  M"}},
        {COneToOneMappingDlg::IDC_RESET_DEFAULT, "button", "Reset Default"}}},
      {"schedule rebuild",
       [&folder](CTarnwickDoc&) -> std::unique_ptr<CDialogLogic> {
         auto logic = std::make_unique<CTaskSchedulerDlg>(pelmaris::scheduler::Scheduler(folder.File("scheduler")));
         logic->m_nSchedule = 2;
         logic->m_time.wHour = 23;
         logic->m_time.wMinute = 45;
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CTaskSchedulerDlg&>(logic);
         return std::to_string(dialog.m_nSchedule) + '|' + std::to_string(dialog.m_time.wHour) + ':' +
                std::to_string(dialog.m_time.wMinute) + '|' + dialog.m_strUser.ToUtf8();
       },
       KeepsNothing,
       {{CTaskSchedulerDlg::IDC_SCHEDULE, "choice", "Every Tuesday", -1, 2}}},
  };
}


TEST(DesignerDialogRoundTrip, WindowsShowTheModelAndOkWithoutAChangeKeepsTheFile) {
  RegisterDesignerDialogWindows();
  RegisterSourcesWindows();
  RegisterTransformWindows();
  RegisterCubeBuildWindows();
  SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");
  TempFolder folder;
  CTarnwickDoc doc;
  ASSERT_TRUE(doc.LoadProjectFile(CString(PELMARIS_SOURCE_DIR) + u"/samples/foodmart/sales.cubproj"));
  AddStoredValues(doc);
  ASSERT_TRUE(doc.OnSaveDocument(folder.File("before.cubproj")));
  const std::string before = ReadBytes(folder.File("before.cubproj"));

  for (const Row& row : Rows(folder)) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<CDialogLogic> logic = row.make(doc);
    ASSERT_NE(logic, nullptr);
    const RoundTripResult trip = RoundTrip(*logic, row.describe);
    EXPECT_EQ(trip.result, IDOK) << trip.shown.Describe();
    EXPECT_TRUE(trip.messages.empty()) << trip.messages.front().ToUtf8();
    for (const ControlPicture& control : row.expected) pelmaris::ui::testing::ExpectShows(trip.shown, control);
    EXPECT_EQ(trip.logic_after, trip.logic_before);
    row.store(*logic, doc);
    ASSERT_TRUE(doc.OnSaveDocument(folder.File("after.cubproj")));
    EXPECT_TRUE(ReadBytes(folder.File("after.cubproj")) == before);
  }
  SetScriptHostPath(u"");
}

}  // namespace

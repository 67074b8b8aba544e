// The designer's dialogs as a table of round trips on the FoodMart sample project: each window
// shows what the model holds with no label or list cell cut off, OK without a change leaves the
// saved project byte-identical, and a control changed by real keys or clicks reaches the logic.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <tuple>

#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/cube_build/TaskSchedulerDlg.h"
#include "designer/cube_build/ui/CubeBuildWindows.h"
#include "designer/model/ScriptHost.h"
#include "designer/model/tests/transformation_builders.h"
#include "designer/shell/ActionDlg.h"
#include "designer/shell/AddFilterDlg.h"
#include "designer/shell/AdvancedExpressionDlg.h"
#include "designer/shell/DiagramCommands.h"
#include "designer/shell/CalculatedMemberDlg.h"
#include "designer/shell/DialogChecks.h"
#include "designer/shell/DimensionDlg.h"
#include "designer/shell/DimensionLevelDlg.h"
#include "designer/shell/FilterDateDlg.h"
#include "designer/shell/FilterDistinctValuesDlg.h"
#include "designer/shell/FiltersDlg.h"
#include "designer/shell/FixedMoveableDateDlg.h"
#include "designer/shell/LevelPropertyDlg.h"
#include "designer/shell/MeasureDlg.h"
#include "designer/shell/SelectDimensionDlg.h"
#include "designer/shell/SelectFieldDlg.h"
#include "designer/shell/TimeDimensionDlg.h"
#include "designer/shell/TransformFieldCommand.h"
#include "designer/shell/ValueTypeDlg.h"
#include "designer/shell/ui/DesignerDialogWindows.h"
#include "designer/sources/FindReplaceTablesDlg.h"
#include "designer/sources/JoinPropertiesDlg.h"
#include "designer/sources/QueryDialogs.h"
#include "designer/sources/RefreshTableDlg.h"
#include "designer/sources/SourcesIds.h"
#include "designer/sources/ui/SourcesWindows.h"
#include "designer/transform/ConvertToDateDlg.h"
#include "designer/transform/ConvertToNumberDlg.h"
#include "designer/transform/CustomTransformationDlg.h"
#include "designer/transform/ExtractDlg.h"
#include "designer/transform/GroupIntoRangesDlg.h"
#include "designer/transform/MonthNamesDlg.h"
#include "designer/transform/OneToOneMappingDlg.h"
#include "designer/transform/RangeDlg.h"
#include "designer/transform/TransformFieldDlg.h"
#include "designer/transform/TransformReplaceDlg.h"
#include "designer/transform/ui/TransformWindows.h"
#include "platform/ui/testing/dialog_round_trip.h"
#include "platform/ui/testing/gui_test.h"

namespace {

using pelmaris::ui::testing::ClickOn;
using pelmaris::ui::testing::ControlPicture;
using pelmaris::ui::testing::Retype;
using pelmaris::ui::testing::RoundTrip;
using pelmaris::ui::testing::RoundTripResult;

// By name: a save writes the measures sorted by name and leaves the document in that order.
CMeasure* StoredMeasure(CTarnwickDoc& doc, const CString& name) {
  // Both the kind and the name must match, so a calculated member with the same name is passed
  // over. The pointer is borrowed from the document, which keeps owning the measure. A name that
  // is not there gives null, and AddStoredValues dereferences the result for Unit Sales straight
  // away, so the sample project has to contain it.
  for (const auto& measure : doc.m_arrMeasures) {
    if (measure->m_nKind == kMeasureStored && measure->m_strName == name) return measure.get();
  }
  return nullptr;
}

// Searches the first query and compares the table's display name, not its source name: the store
// table is found as "store", not as "store.csv". The first match wins and a miss gives null.
// Callers that dereference the result at once, such as AddStoredValues, depend on the sample
// project's tables and fields.
CField* FindField(CTarnwickDoc& doc, const CString& table, const CString& field) {
  for (const auto& each_table : doc.m_arrQueries[0]->m_arrTables) {
    if (each_table->m_strDisplayName != table) continue;
    for (const auto& each_field : each_table->m_arrFields) {
      if (each_field->m_strName == field) return each_field.get();
    }
  }
  return nullptr;
}

// Matches by the address of the field, so the field has to come from the same document. With
// several criteria on one field the first one in the list is returned, which is why each dialog
// row works on a field that has a single criterion.
CCriteria* CriterionOn(CTarnwickDoc& doc, const CField* field) {
  for (const auto& criterion : doc.m_arrQueries[0]->m_criterias) {
    if (criterion->m_pField == field) return criterion.get();
  }
  return nullptr;
}

// Finds the first step of the wanted class in the order the steps are applied, and null when the
// field has none. A null field is passed through as null, so a FindField result can be handed over
// directly. The pointer belongs to the field's step list; the rows look it up again when they
// store instead of keeping it from loading.
template <class Step>
Step* StepOf(CField* field) {
  if (!field) return nullptr;
  for (const auto& step : field->m_arrTransformations) {
    if (auto* found = dynamic_cast<Step*>(step.get())) return found;
  }
  return nullptr;
}

void AddTransformedField(CTarnwickDoc& doc);

// Values no dialog starts from, put into the sample project before it is saved the first time.
void AddStoredValues(CTarnwickDoc& doc) {
  CQuery& query = *doc.m_arrQueries[0];
  // The join properties row expects its left radio button ticked because of this line, and the
  // right join test starts from the same relation.
  query.m_arrRelations[0]->m_nJoinType = kJoinLeft;
  // Both criteria go into group 2, which the filter criteria manager shows as a second pair of
  // brackets after OR, joined inside by AND. The "is one of" value holds one entry per line:
  // "1.5\r\n2" is two values and appears in the manager as (1.5;2).
  for (const auto& [table, field, op, value] :
       {std::tuple{u"customer", u"gender", u"does not equal", u"F"},
        std::tuple{u"sales_fact_1997", u"store_sales", u"is one of", u"1.5\r\n2"}}) {
    auto criterion = std::make_unique<CCriteria>();
    criterion->m_pField = FindField(doc, table, field);
    criterion->m_strOperator = op;
    criterion->m_strValue = value;
    criterion->m_nGroup = 2;
    // The query owns the criterion from here on and the local pointer is empty, so every member
    // has to be set before this line.
    query.m_criterias.Add(std::move(criterion));
  }
  CMeasure* margin = AddCalculatedMember(doc, u"Margin", u"[Measures].[Store Sales]-[Measures].[Store Cost]");
  // Three digits and no thousands separator: the calculated member row expects "3" in its digits
  // box and its thousands box unticked.
  margin->m_strFormat = WriteNumberFormat(u"3", 0);
  CLevel& level = *doc.FindDimension(u"Store")->m_arrLevels[0];
  AddProperty(level, u"State", &query, u"{store}.{store_state}");
  // The sort key refers to the property added one line above, as the word Property followed by its
  // name. Renaming the property here without changing this text would leave the level sorted by a
  // property it does not have.
  level.m_strSortBy = u"Property State";
  level.m_nHideBlankMembers = 1;
  // Both ranges carry both bounds. The number 1234567 is the upper bound of Small, included, and
  // the lower bound of Large, excluded, so it falls into Small alone; the ranges dialog lists this
  // as "<=1234567" and ">1234567".
  constexpr int32_t both_bounds = kRangeLowerBound | kRangeUpperBound;
  // In the order the ranges dialog keeps them.
  FindField(doc, u"sales_fact_1997", u"unit_sales")
      ->m_arrTransformations.Add(Ranges({MakeRange(u"Small", -10, false, 1234567, true, both_bounds),
                                         MakeRange(u"Large", 1234567, false, 2345678.25, true, both_bounds)}));
  FindField(doc, u"customer", u"gender")
      ->m_arrTransformations.Add(Mapping({{u"Women", {u"F"}}, {u"Men", {u"M"}}}, u"Men"));
  CMeasure* highest = AddMeasure(doc, u"Highest Cost", u"Max", &query, u"{sales_fact_1997}.{store_cost}");
  highest->SetValueTypeName(u"Numeric");
  highest->m_nHidden = 1;
  // With this flag the measure's caption includes its aggregate, so FindMeasure is later asked for
  // "Max of Highest Cost" although the name stays "Highest Cost".
  highest->m_nShowAggregate = 1;
  highest->m_strFormat = WriteNumberFormat(u"4", 0);
  StoredMeasure(doc, u"Unit Sales")->m_strFormat.Empty();  // as a field added as a new measure has it
  // A criterion on a date field, which is added to the time_by_day table reached through time_id.
  // The value has two halves around the hyphen: 20240315, shown as 3/15/2024 in the from box, and
  // EBM0000C for the other end. The operator "from" needs just the first half, yet the second has
  // to survive the round trip, as the change to "interval" in ChangeRows shows.
  auto dated = std::make_unique<CCriteria>();
  dated->m_pField = AddField(*FindField(doc, u"time_by_day", u"time_id")->m_pTable, u"the_date", kAdDate);
  dated->m_strOperator = u"from";
  dated->m_strValue = u"20240315-EBM0000C";
  query.m_criterias.Add(std::move(dated));
  AddTransformedField(doc);
}

// A transformed field of every step kind a step dialog edits, each off its defaults.
void AddTransformedField(CTarnwickDoc& doc) {
  // The new field sits in the same table as the plain field it is based on and refers to it by
  // name. TransformedField finds it again as "City Cleaned" in the store table, so the name here
  // and the name there have to agree.
  CField* plain = FindField(doc, u"store", u"store_city");
  CTable& table = *plain->m_pTable;
  auto field = std::make_unique<CField>();
  field->m_nKind = kFieldTransformed;
  field->m_pTable = &table;
  field->m_strSourceFieldName = plain->m_strName;
  field->m_strName = u"City Cleaned";
  // The order of the five steps is part of the test: the transform field row expects their
  // descriptions in this sequence. There is one step of each class, so StepOf can tell them apart
  // by class alone.
  field->AddTransformation(Replace(u"Mc", u"Mac ", 1));
  field->AddTransformation(Extract(false, false, false, u" - ", 0, true, true));
  field->AddTransformation(Custom(u"a = Trim(a)\r\nIf a = \"\" Then a = \"none\""));
  field->AddTransformation(ConvertToNumber(u","));
  // Twelve month names joined by semicolons. The month names row splits them into separate boxes,
  // with janv at index 0, fevr at 1 and dec at 11.
  field->AddTransformation(ConvertToDate(u"%D.%MN.%Y", u"janv;fevr;mars;avr;mai;juin;juil;aout;sept;oct;nov;dec"));
  // Comes after the last step, so the type is worked out from the complete list, which ends in a
  // conversion to a date.
  field->UpdateTransformedType();
  table.m_arrFields.InsertAt(TransformedFieldPosition(table, plain), std::move(field));
}

// Writes each UTF-16 unit as two bytes, low byte first, whatever the byte order of the machine.
// The letter M, 0x004D, becomes 4D 00. No byte order mark and no line ends are added, so the
// caller puts "\r\n" after each value itself.
void WriteUtf16Lines(const CString& path, std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  WriteBytes(path, bytes);
}

// One dialog under test, used by all the tests below. The first test opens the dialog, presses OK
// and saves the project; the others borrow the make, describe and store functions. Some of these
// functions hold references to the folder and document given to Rows, so a row must not outlive
// either.
struct Row {
  // Serves as the trace text, as part of the screenshot's file name and as the key for RowNamed.
  // It has to be unique, and a renamed row also needs its name changed in ChangeRows or in the
  // join test.
  const char* name;
  // The logic on the project, loaded as its command loads it; null when the project lacks it.
  std::function<std::unique_ptr<CDialogLogic>(CTarnwickDoc&)> make;
  // Turns the logic's state into text that can be compared before and after OK. Rows such as
  // select field pass null and are judged by their controls and the saved file; ChangeRows gives
  // them a function of their own where it needs one.
  std::function<std::string(const CDialogLogic&)> describe;
  std::function<void(CDialogLogic&, CTarnwickDoc&)> store;  // what the command does after OK
  // What the window has to show when it opens, before anything is pressed. Each picture starts
  // with a control id and the kind of control; a control that is not listed here is not checked by
  // this table.
  std::vector<ControlPicture> expected;
  std::function<void()> arm = nullptr;  // answers a dialog that OK opens from this one
};

// For rows with nothing to write back. The project is still saved and compared after them, so such
// a row proves that opening the dialog and pressing OK left the document alone.
void KeepsNothing(CDialogLogic&, CTarnwickDoc&) {}

// Null when the field has no criterion, which the test reports as a missing logic instead of
// crashing on the dereference below.
std::unique_ptr<CDialogLogic> ModifyCriterion(CTarnwickDoc& doc, const CString& table, const CString& field) {
  CCriteria* criterion = CriterionOn(doc, FindField(doc, table, field));
  if (!criterion) return nullptr;
  return std::make_unique<CAddFilterDlg>(*criterion, &doc);
}

// Gives field, operator and value, for example "{store}.{store_city}|equals|Salem". The static
// cast is not checked at run time, so this function fits only rows whose make builds a
// CAddFilterDlg.
std::string DescribeCriterion(const CDialogLogic& logic) {
  const auto& dialog = static_cast<const CAddFilterDlg&>(logic);
  return (dialog.m_fieldText + u"|" + dialog.m_operator + u"|" + dialog.m_value).ToUtf8();
}

// Finds the target again through the field the dialog holds and writes to the first criterion on
// it. That criterion must already exist, so a row that starts a new criterion uses KeepsNothing
// instead.
void StoreCriterion(CDialogLogic& logic, CTarnwickDoc& doc) {
  const auto& dialog = static_cast<const CAddFilterDlg&>(logic);
  dialog.StoreToCriteria(*CriterionOn(doc, dialog.m_pField));
}

CField* TransformedField(CTarnwickDoc& doc) { return FindField(doc, u"store", u"City Cleaned"); }

// Index 0 is the State property from AddStoredValues, on the Country level; the dimension level
// row expects it as the one entry in the property list.
CLevelProperty* StateProperty(CTarnwickDoc& doc) { return doc.FindDimension(u"Store")->m_arrLevels[0]->m_arrProperties[0]; }

// Presses OK in the next modal dialog that holds the control, as a click on the button would.
void OkInDialogWith(int control_id) {
  // Prepares the answer and returns; the press happens later, when a modal dialog with this
  // control is up. It has to be called before the OK that opens that dialog, because a modal
  // dialog does not return to its caller until it is closed.
  pelmaris::ui::testing::WhenModalWith(control_id, [](wxDialog* dialog) {
    wxWindow* ok = dialog->FindWindow(IDOK);
    ASSERT_NE(ok, nullptr);
    // A command event travels from the button up to its parents, so the dialog's own OK handling
    // runs as it would for a click. The event object is set because a handler may ask which
    // control sent the event.
    wxCommandEvent press(wxEVT_BUTTON, IDOK);
    press.SetEventObject(ok);
    ok->GetEventHandler()->ProcessEvent(press);
  });
}

// Joins eight values with bars, the last three being the flags for hidden, thousands separator and
// aggregate in the name. The stored Highest Cost ends in "Max|Numeric|4|1|0|1", and unticking
// hidden turns that into "Max|Numeric|4|0|0|1".
std::string DescribeMeasure(const CDialogLogic& logic) {
  const auto& dialog = static_cast<const CMeasureDlg&>(logic);
  std::ostringstream out;
  out << dialog.m_name.ToUtf8() << '|' << dialog.m_value.ToUtf8() << '|' << dialog.m_aggregate.ToUtf8() << '|'
      << dialog.m_valueType.ToUtf8() << '|' << dialog.m_digits.ToUtf8() << '|' << dialog.m_hidden << '|'
      << dialog.m_thousandsSeparator << '|' << dialog.m_showAggregateInName;
  return out.str();
}

// Reads the document and ignores the logic, because the filter manager is given a pointer to the
// query's own criteria list. An entry reads "{customer}.{gender} does not equal F/2;", with the
// group number after the slash, so a criterion that moves to another group or changes its place in
// the list is noticed as well.
std::string DescribeCriteria(const CDialogLogic&, CTarnwickDoc& doc) {
  std::string text;
  for (const auto& criterion : doc.m_arrQueries[0]->m_criterias) {
    text += (FieldReferenceText(*criterion->m_pField) + u" " + criterion->m_strOperator + u" " + criterion->m_strValue)
                .ToUtf8() + '/' + std::to_string(criterion->m_nGroup) + ';';
  }
  return text;
}

// Mode, count, delimiter, include and match case, in that order. The delimiter " - " keeps its
// spaces between the bars, so a trimmed delimiter would show up as a difference.
std::string DescribeExtract(const CDialogLogic& logic) {
  const auto& dialog = static_cast<const CExtractDlg&>(logic);
  std::ostringstream out;
  out << dialog.m_nMode << '|' << dialog.m_nCount << '|' << dialog.m_strDelimiter.ToUtf8() << '|' << dialog.m_nInclude
      << '|' << dialog.m_nMatchCase;
  return out.str();
}

std::string DescribeRange(const CRange& range) {
  std::ostringstream out;
  // Seventeen significant digits are enough to tell any two doubles apart. With the stream's
  // default of six, 1234567 would print as 1.23457e+06 and a bound that had moved by one would
  // look unchanged.
  out.precision(17);
  // The two included flags are printed side by side: the Large range gives
  // "Large|1234567|2345678.25|01|" and then the number that tells which bounds are present.
  out << range.m_strLabel.ToUtf8() << '|' << range.m_dLowerBound << '|' << range.m_dUpperBound << '|'
      << range.m_bLowerIncluded << range.m_bUpperIncluded << '|' << range.m_nBoundsPresent << ';';
  return out.str();
}

// The table of dialogs. The lambdas that write value files keep a reference to the folder, and the
// filter manager row keeps one to the project, so both must live as long as the returned vector.
// Most functions take the document as an argument instead; callers pass the same document to both,
// or the filter manager row would describe a different one.
std::vector<Row> Rows(const TempFolder& folder, CTarnwickDoc& project) {
  return {
      {"dimension Store",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         // The dialog gets a pointer to the dimension itself. Loading copies the values into the
         // dialog's members, and nothing goes back until StoreToDimension runs after OK.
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
      {"stored measure",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         // Unit Sales is the measure whose number format AddStoredValues emptied, so this row
         // checks that OK does not write a format into a measure that has none.
         CMeasure* measure = StoredMeasure(doc, u"Unit Sales");
         if (!measure) return nullptr;
         auto logic = std::make_unique<CMeasureDlg>(measure);
         logic->m_pDoc = &doc;
         logic->LoadFromMeasure();
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CMeasureDlg&>(logic);
         // Unlike DescribeMeasure this leaves out the value type, so a change to it would be
         // noticed through the saved file and not through this text.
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
         // The file has to exist before the dialog is built on it. It holds M and then F, while
         // the expected list is F and then M, so the row also checks that the values are shown
         // sorted.
         WriteUtf16Lines(folder.File("values.log"), u"M\r\nF\r\n");
         return std::make_unique<CFilterDistinctValuesDlg>(true, folder.File("values.log"));
       },
       [](const CDialogLogic& logic) { return static_cast<const CFilterDistinctValuesDlg&>(logic).m_result.ToUtf8(); },
       KeepsNothing,
       {{CFilterDistinctValuesDlg::IDC_VALUES, "listctrl", wxString(), -1, -1, {"F", "M"}}}},
      {"join properties",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         CQuery* query = doc.m_arrQueries[0];
         auto logic = std::make_unique<CJoinPropertiesDlg>(query);
         // The first relation, which AddStoredValues turned into a left join; the store function
         // writes to the same one.
         logic->LoadFromRelation(*query->m_arrRelations[0]);
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CJoinPropertiesDlg&>(logic);
         std::ostringstream out;
         // The two fields are printed as addresses. They differ from run to run but stay the same
         // within one, which is enough for comparing before and after; such a text cannot serve as
         // a literal in ChangeRows.
         out << dialog.m_nJoinType << '|' << dialog.m_pField << '|' << dialog.m_pRelatedField;
         return out.str();
       },
       [](CDialogLogic& logic, CTarnwickDoc& doc) {
         static_cast<const CJoinPropertiesDlg&>(logic).StoreToRelation(*doc.m_arrQueries[0]->m_arrRelations[0]);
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
         // Name, formula, digits and the separator flag: the stored member ends in "|3|0", and
         // typing 0 into the digits box makes it "|0|0".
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
         // The dialog works on the first level of Store, Country, which carries the State
         // property, the sort key and the blank member setting from AddStoredValues.
         auto logic = std::make_unique<CDimensionLevelDlg>(&doc, store->m_arrLevels[0], store);
         logic->LoadFromLevel();
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CDimensionLevelDlg&>(logic);
         CString text = dialog.m_name + u"|" + dialog.m_expression + u"|" + dialog.m_valueType + u"|" + dialog.m_sortBy +
                        u"|" + dialog.m_levelType + u"|";
         // Lists the properties by name only, so the text ends in "State;1", where the 1 is the
         // blank member setting. A change to a property's expression would have to be caught by
         // the list control or the saved file.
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
         // Index 1 is the Large range, as the ranges are stored in the order Small, Large. The
         // store function has to use the same index.
         logic->LoadFromRange(*step->m_arrRanges[1]);
         return logic;
       },
       [](const CDialogLogic& logic) {
         // Stores the dialog into a scratch range and describes that, so the bounds take the same
         // way back to numbers that they take after OK. A bound that lost digits on its way
         // through the window, such as the .25 in 2345678.25, would differ here.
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
         logic->LoadFromStep(*step);
         return logic;
       },
       [](const CDialogLogic& logic) {
         std::string text;
         // One DescribeRange text per range, each closed by a semicolon, so both the order and the
         // number of ranges are compared.
         for (const auto& range : static_cast<const CGroupIntoRangesDlg&>(logic).m_arrRanges) text += DescribeRange(*range);
         return text;
       },
       [](CDialogLogic& logic, CTarnwickDoc& doc) {
         auto* step = StepOf<CTransformationGroupRanges>(FindField(doc, u"sales_fact_1997", u"unit_sales"));
         static_cast<CGroupIntoRangesDlg&>(logic).StoreToStep(*step);
       },
       {{CGroupIntoRangesDlg::IDC_RANGES, "listctrl", wxString(), -1, -1, {"Small\t>-10\t<=1234567", "Large\t>1234567\t<=2345678.25"}}}},
      {"one-to-one mapping with a default group",
       [&folder](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         auto* step = StepOf<CTransformationGroupOneToOneMapping>(FindField(doc, u"customer", u"gender"));
         if (!step) return nullptr;
         // X appears in the file but in no stored group. The expected window therefore has X alone
         // in the value list, while F and M stand in the tree below Women and Men.
         WriteUtf16Lines(folder.File("mapping.log"), u"F\r\nM\r\nX\r\n");
         auto logic = std::make_unique<COneToOneMappingDlg>();
         logic->m_strValuesFile = folder.File("mapping.log");
         logic->LoadFromStep(*step);
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const COneToOneMappingDlg&>(logic);
         CString text = dialog.m_strDefaultCategory + u"|";
         // Each group is written as its name, a colon, its values each followed by a comma, and a
         // semicolon. Women with the value F becomes "Women:F,;".
         for (const auto& category : dialog.m_arrAssociations) {
           text += category->m_strCategory + u":";
           for (const CString& value : category->m_arrValues) text += value + u",";
           text += u";";
         }
         return text.ToUtf8();
       },
       [](CDialogLogic& logic, CTarnwickDoc& doc) {
         auto* step = StepOf<CTransformationGroupOneToOneMapping>(FindField(doc, u"customer", u"gender"));
         static_cast<COneToOneMappingDlg&>(logic).StoreToStep(*step);
       },
       {{COneToOneMappingDlg::IDC_VALUES, "listctrl", wxString(), -1, -1, {"X"}},
        {COneToOneMappingDlg::IDC_TREE, "tree", wxString(), -1, -1, {"Women", "  F", "Men", "  M"}},
        {COneToOneMappingDlg::IDC_RESET_DEFAULT, "button", "Reset Default"}}},
      {"level property",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         auto logic = std::make_unique<CLevelPropertyDlg>(&doc);
         // The query's identifier goes along when the property is loaded, and the store function
         // passes the same one, so both directions refer to the same query.
         logic->LoadFromProperty(*StateProperty(doc), doc.m_arrQueries[0]->GetIdentifier());
         logic->m_otherNames.Add(u"KEY");
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CLevelPropertyDlg&>(logic);
         return (dialog.m_name + u"|" + dialog.m_value + u"|" + dialog.m_valueType).ToUtf8();
       },
       [](CDialogLogic& logic, CTarnwickDoc& doc) {
         static_cast<const CLevelPropertyDlg&>(logic).StoreToProperty(*StateProperty(doc),
                                                                      doc.m_arrQueries[0]->GetIdentifier());
       },
       {{CLevelPropertyDlg::IDC_NAME, "text", "State"}, {CLevelPropertyDlg::IDC_VALUE, "text", "{store}.{store_state}"}}},
      {"measure with every field set",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         // Found by its caption, which shows the aggregate.
         auto logic = std::make_unique<CMeasureDlg>(doc.FindMeasure(u"Max of Highest Cost"));
         logic->m_pDoc = &doc;
         logic->LoadFromMeasure();
         return logic;
       },
       DescribeMeasure,
       [](CDialogLogic& logic, CTarnwickDoc&) { static_cast<CMeasureDlg&>(logic).StoreToMeasure(); },
       {{CMeasureDlg::IDC_NAME, "text", "Highest Cost"},
        {CMeasureDlg::IDC_VALUE, "text", "{sales_fact_1997}.{store_cost}"},
        {CMeasureDlg::IDC_FUNCTION, "choice", "Max"},
        {CMeasureDlg::IDC_SHOW_AGGREGATE, "check", wxString(), 1},
        {CMeasureDlg::IDC_DIGITS, "text", "4"},
        {CMeasureDlg::IDC_THOUSANDS, "check", wxString(), 0},
        {CMeasureDlg::IDC_HIDDEN, "check", wxString(), 1}}},
      {"time dimension",
       [](CTarnwickDoc&) {
         auto logic = std::make_unique<CTimeDimensionDlg>(true);
         // The value is the dialog's own number for a radio button: 3 ticks "Year + Month" and
         // leaves "Year" clear, and the click in ChangeRows ends at 5.
         logic->m_datePart = 3;
         return logic;
       },
       [](const CDialogLogic& logic) { return std::to_string(static_cast<const CTimeDimensionDlg&>(logic).m_datePart); },
       KeepsNothing,
       {{1181, "radio", "Year", 0}, {1190, "radio", "Year + Month", 1}}},
      {"select field",
       [](CTarnwickDoc& doc) { return std::make_unique<CSelectFieldDlg>(&doc); },
       nullptr,
       KeepsNothing,
       {{CSelectFieldDlg::IDC_LIST, "choice", "{customer}.{customer_id}", -1, 0}}},
      {"select dimension",
       [](CTarnwickDoc& doc) { return std::make_unique<CSelectDimensionDlg>(&doc); },
       nullptr,
       KeepsNothing,
       {{CSelectDimensionDlg::IDC_LIST, "choice", "Gender", -1, 0, {"Gender", "Product", "Store", "Time"}}}},
      {"field action",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         CField* field = TransformedField(doc);
         auto logic = std::make_unique<CActionDlg>(&doc, field);
         logic->m_title = u"[" + field->m_strName + u"]";
         return logic;
       },
       nullptr,
       KeepsNothing,
       {{CActionDlg::IDC_DIMENSION, "radio", wxString(), 1}, {CActionDlg::IDC_FILTER, "radio", wxString(), 0, -1, {}, false}}},
      {"advanced expression",
       [](CTarnwickDoc& doc) {
         auto logic = std::make_unique<CAdvancedExpressionDlg>(&doc);
         logic->m_expression = u"If {customer}.{gender} = \"F\" Then\r\n  value = \"W\"\r\nElse\r\n  value = {store}.{store_city}\r\nEnd If";
         // Pressing OK here opens the value type dialog, which the arm function answers with OK
         // and no change. The type therefore stays Text, and the description is the same before
         // and after.
         logic->m_valueType = u"Text";
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CAdvancedExpressionDlg&>(logic);
         return (dialog.m_expression + u"|" + dialog.m_valueType).ToUtf8();
       },
       KeepsNothing,
       {{CAdvancedExpressionDlg::IDC_EXPRESSION, "text", "If {customer}.{gender} = \"F\" Then\r\n  value = \"W\"\r\nElse\r\n  value = {store}.{store_city}\r\nEnd If"}},
       [] { OkInDialogWith(CValueTypeDlg::IDC_VALUE_TYPE); }},
      {"value type",
       [](CTarnwickDoc&) {
         auto logic = std::make_unique<CValueTypeDlg>();
         logic->m_valueType = u"Date";
         return logic;
       },
       [](const CDialogLogic& logic) { return static_cast<const CValueTypeDlg&>(logic).m_valueType.ToUtf8(); },
       KeepsNothing,
       {{CValueTypeDlg::IDC_VALUE_TYPE, "choice", "Date", -1, 0}}},
      {"filter criteria manager",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         // The tables are passed as plain pointers that the query goes on owning. The dialog also
         // gets the address of the query's live criteria list rather than a copy, so there is no
         // separate step to store the result.
         std::vector<CTable*> tables;
         for (const auto& table : doc.m_arrQueries[0]->m_arrTables) tables.push_back(table.get());
         auto logic = std::make_unique<CFiltersDlg>(&doc.m_arrQueries[0]->m_criterias, tables);
         logic->m_pDoc = &doc;
         return logic;
       },
       [&project](const CDialogLogic& logic) { return DescribeCriteria(logic, project); },
       KeepsNothing,
       {{CFiltersDlg::IDC_TREE, "tree", wxString(), -1, -1,
         {"(", "  {time_by_day}.{the_year} equals 1997", ")", "OR", "(", "  {customer}.{gender} does not equal \"F\"", "AND",
          "  {sales_fact_1997}.{store_sales} is one of (1.5;2)", ")"}},
        {CFiltersDlg::IDC_MODIFY, "button", wxString(), -1, -1, {}, false}}},
      {"add filter on a new field",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         CField* field = FindField(doc, u"store", u"store_city");
         auto logic = std::make_unique<CAddFilterDlg>(field, &doc);
         // The field's text is set by the caller here, in the form of table and field in braces.
         // DescribeCriterion prints it as the first part of its result.
         logic->m_fieldText = FieldReferenceText(*field);
         return logic;
       },
       nullptr,  // a new criterion starts from the first operator
       KeepsNothing,
       {{CAddFilterDlg::IDC_FIELD, "text", "{store}.{store_city}"}, {CAddFilterDlg::IDC_OPERATOR, "choice", "equals", -1, 0}}},
      {"filter date",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         CCriteria* criterion = CriterionOn(doc, FindField(doc, u"time_by_day", u"the_date"));
         if (!criterion) return nullptr;
         return std::make_unique<CFilterDateDlg>(*criterion);
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CFilterDateDlg&>(logic);
         // Operator first, then the two ends with a hyphen between them, in the same form as the
         // stored value: "from|20240315-EBM0000C". The end that is not in use is printed too, so
         // losing it would be noticed.
         return (dialog.m_operator + u"|" + dialog.m_from + u"-" + dialog.m_to).ToUtf8();
       },
       [](CDialogLogic& logic, CTarnwickDoc& doc) {
         CCriteria* criterion = CriterionOn(doc, FindField(doc, u"time_by_day", u"the_date"));
         static_cast<const CFilterDateDlg&>(logic).StoreToCriteria(*criterion);
       },
       {{CFilterDateDlg::IDC_FIELD, "text", "{time_by_day}.{the_date}"},
        {CFilterDateDlg::IDC_OPERATOR, "choice", "from"},
        {CFilterDateDlg::IDC_FROM, "text", "3/15/2024"},
        {CFilterDateDlg::IDC_TO, "text", wxString(), -1, -1, {}, false}}},
      {"transform field",
       [&folder](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         CField* field = TransformedField(doc);
         if (!field) return nullptr;
         // Sample values for the dialog, written before the request that names the file. The first
         // one contains both the Mc that the replace step looks for and the " - " that the extract
         // step cuts at; the second contains neither.
         WriteUtf16Lines(folder.File("city.log"), u"McMinnville - OR\r\nSalem\r\n");
         CTransformFieldRequest request = MakeTransformFieldRequest(doc, *field, -1, folder.File("city.log"));
         auto logic = std::make_unique<CTransformFieldDlg>(&doc);
         logic->LoadFromRequest(request);
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CTransformFieldDlg&>(logic);
         CString text = dialog.m_strFieldName + u"|";
         // Compares the steps through their descriptions in the list, which do not show every
         // setting. Match case in the replace step, for instance, is missing there and is covered
         // by the replace step row.
         for (const CString& row : dialog.GetRowTexts()) text += row + u";";
         return text.ToUtf8();
       },
       [](CDialogLogic& logic, CTarnwickDoc& doc) {
         // The result is taken out of the dialog and stored into the field, which is looked up
         // afresh. Later rows also search for their steps again, so they do not depend on pointers
         // from before this point.
         CTransformFieldResult result = static_cast<const CTransformFieldDlg&>(logic).GetResult();
         StoreTransformFieldResult(doc, *TransformedField(doc), result);
       },
       {{CTransformFieldDlg::IDC_NAME, "text", "City Cleaned"},
        {CTransformFieldDlg::IDC_BASED_ON, "text", "{store}.{store_city}"},
        {CTransformFieldDlg::IDC_STEPS, "listctrl", wxString(), -1, -1,
         {"Replace 'Mc' by 'Mac '", "Remove from the right side of the field", "Custom Transformation",
          "Convert to NUMBER datatype (decimal symbol: ',')", "Convert to DATE datatype (format: '%D.%MN.%Y')"}}}},
      {"replace step",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         // This row and the next four share one shape: find the field's step of one class, load
         // the dialog from it, and after OK find the step again and store into it. A missing step
         // gives a null logic, which stops the test.
         auto* step = StepOf<CTransformationGroupReplace>(TransformedField(doc));
         if (!step) return nullptr;
         auto logic = std::make_unique<CTransformReplaceDlg>();
         logic->LoadFromStep(*step);
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CTransformReplaceDlg&>(logic);
         // The stored step reads "Mc|Mac |1". The space before the second bar belongs to the
         // replacement, so a dialog that trimmed its text would fail here.
         return (dialog.m_strFind + u"|" + dialog.m_strReplacement + u"|").ToUtf8() + std::to_string(dialog.m_nMatchCase);
       },
       [](CDialogLogic& logic, CTarnwickDoc& doc) {
         static_cast<const CTransformReplaceDlg&>(logic).StoreToStep(
             *StepOf<CTransformationGroupReplace>(TransformedField(doc)));
       },
       {{CTransformReplaceDlg::IDC_FIND, "text", "Mc"},
        {CTransformReplaceDlg::IDC_REPLACEMENT, "text", "Mac "},
        {CTransformReplaceDlg::IDC_MATCH_CASE, "check", wxString(), 1}}},
      {"extract step",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         auto* step = StepOf<CTransformationGroupExtractOrRemove>(TransformedField(doc));
         if (!step) return nullptr;
         auto logic = std::make_unique<CExtractDlg>();
         logic->LoadFromStep(*step);
         return logic;
       },
       DescribeExtract,
       [](CDialogLogic& logic, CTarnwickDoc& doc) {
         static_cast<const CExtractDlg&>(logic).StoreToStep(
             *StepOf<CTransformationGroupExtractOrRemove>(TransformedField(doc)));
       },
       {{CExtractDlg::IDC_BY_COUNT, "radio", wxString(), 0},
        {CExtractDlg::IDC_COUNT, "text", wxString(), -1, -1, {}, false},
        {CExtractDlg::IDC_BY_DELIMITER, "radio", wxString(), 1},
        {CExtractDlg::IDC_DELIMITER, "text", " - "},
        {CExtractDlg::IDC_INCLUDE, "check", wxString(), 1},
        {CExtractDlg::IDC_MATCH_CASE, "check", wxString(), 1}}},
      {"custom code step",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         auto* step = StepOf<CTransformationGroupCustom>(TransformedField(doc));
         if (!step) return nullptr;
         auto logic = std::make_unique<CCustomTransformationDlg>();
         logic->LoadFromStep(*step);
         return logic;
       },
       [](const CDialogLogic& logic) { return static_cast<const CCustomTransformationDlg&>(logic).m_strCode.ToUtf8(); },
       [](CDialogLogic& logic, CTarnwickDoc& doc) {
         // The window shows the code with "\n" between its lines while the step holds "\r\n". The
         // dialog has to bring the original line ends back, or the saved file would differ.
         static_cast<const CCustomTransformationDlg&>(logic).StoreToStep(
             *StepOf<CTransformationGroupCustom>(TransformedField(doc)));
       },
       {{CCustomTransformationDlg::IDC_CODE, "text", "a = Trim(a)\nIf a = \"\" Then a = \"none\""}}},
      {"convert to number step",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         auto* step = StepOf<CTransformationGroupConvertToNumber>(TransformedField(doc));
         if (!step) return nullptr;
         auto logic = std::make_unique<CConvertToNumberDlg>();
         logic->LoadFromStep(*step);
         return logic;
       },
       [](const CDialogLogic& logic) { return static_cast<const CConvertToNumberDlg&>(logic).m_strDecimalSymbol.ToUtf8(); },
       [](CDialogLogic& logic, CTarnwickDoc& doc) {
         static_cast<const CConvertToNumberDlg&>(logic).StoreToStep(
             *StepOf<CTransformationGroupConvertToNumber>(TransformedField(doc)));
       },
       {{CConvertToNumberDlg::IDC_DECIMAL_SYMBOL, "text", ","}}},
      {"convert to date step",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         auto* step = StepOf<CTransformationGroupConvertToDate>(TransformedField(doc));
         if (!step) return nullptr;
         auto logic = std::make_unique<CConvertToDateDlg>();
         logic->LoadFromStep(*step);
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CConvertToDateDlg&>(logic);
         // The month names stay joined by semicolons, so changing the format to "%Y" has to leave
         // the whole list of twelve untouched.
         return (dialog.m_strFormat + u"|" + dialog.m_strMonthNames).ToUtf8();
       },
       [](CDialogLogic& logic, CTarnwickDoc& doc) {
         static_cast<const CConvertToDateDlg&>(logic).StoreToStep(
             *StepOf<CTransformationGroupConvertToDate>(TransformedField(doc)));
       },
       {{CConvertToDateDlg::IDC_FORMAT, "text", "%D.%MN.%Y"},
        {CConvertToDateDlg::IDC_MONTH_NAMES, "text", "janv;fevr;mars;avr;mai;juin;juil;aout;sept;oct;nov;dec"}}},
      {"month names",
       [](CTarnwickDoc& doc) -> std::unique_ptr<CDialogLogic> {
         auto* step = StepOf<CTransformationGroupConvertToDate>(TransformedField(doc));
         if (!step) return nullptr;
         auto logic = std::make_unique<CMonthNamesDlg>();
         // Reads the date step's joined names but leaves the step as it is: this dialog edits a
         // list of its own, and the row stores nothing.
         logic->LoadFromJoined(step->m_strMonthNames);
         return logic;
       },
       [](const CDialogLogic& logic) {
         CString text;
         // Every name gets a semicolon, the last one too, so this text ends in "dec;" while the
         // joined form in the step ends in "dec".
         for (const CString& name : static_cast<const CMonthNamesDlg&>(logic).m_names) text += name + u";";
         return text.ToUtf8();
       },
       KeepsNothing,
       {{CMonthNamesDlg::MonthControlId(0), "text", "janv"},
        {CMonthNamesDlg::MonthControlId(1), "text", "fevr"},
        {CMonthNamesDlg::MonthControlId(11), "text", "dec"}}},
      {"query name",
       [](CTarnwickDoc& doc) {
         auto logic = std::make_unique<CNewQueryDlg>();
         logic->m_strTitle = u"Rename query";
         logic->m_arrNames.Add(u"Budget");
         // Starts from the query's present name, so OK without a change writes the same name back
         // and the saved file stays the same.
         logic->m_strName = doc.m_arrQueries[0]->m_strName;
         return logic;
       },
       [](const CDialogLogic& logic) { return static_cast<const CNewQueryDlg&>(logic).m_strName.ToUtf8(); },
       [](CDialogLogic& logic, CTarnwickDoc& doc) {
         doc.m_arrQueries[0]->m_strName = static_cast<const CNewQueryDlg&>(logic).m_strName;
       },
       {{IDC_QUERY_NAME, "text", "Sales"}}},
      {"rename table",
       [](CTarnwickDoc& doc) {
         static CStringArray others;  // the logic keeps a pointer to it
         // The array is static and outlives a call, so it has to be emptied first; otherwise the
         // names would pile up each time the row is made, as they would when two tests make it in
         // one process.
         others.RemoveAll();
         for (const auto& table : doc.m_arrQueries[0]->m_arrTables) {
           // Leaves out the table being renamed. With it in the list, its own unchanged name would
           // count among the names of the other tables.
           if (table->m_strDisplayName != u"store") others.Add(table->m_strDisplayName);
         }
         auto logic = std::make_unique<CRenameTableDlg>();
         logic->m_pOtherNames = &others;
         logic->m_strName = u"store";
         return logic;
       },
       [](const CDialogLogic& logic) { return static_cast<const CRenameTableDlg&>(logic).m_strName.ToUtf8(); },
       KeepsNothing,
       {{IDC_RENAME, "text", "store"}}},
      {"find and replace tables",
       [](CTarnwickDoc& doc) {
         auto logic = std::make_unique<CFindReplaceTablesDlg>();
         logic->m_mapTables.SetAt(u"sales_fact_1998.csv", u"");
         // The two arrays run in parallel, one display name and one source name per table. The
         // dialog starts by looking at the original tables, so the expected list holds file names
         // such as "store.csv" and not "store".
         for (const auto& table : doc.m_arrQueries[0]->m_arrTables) {
           logic->m_arrDisplayNames.Add(table->m_strDisplayName);
           logic->m_arrSourceNames.Add(table->m_strSourceName);
         }
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CFindReplaceTablesDlg&>(logic);
         return std::to_string(dialog.m_nLookIn) + '|' + (dialog.m_strFind + u"|" + dialog.m_strReplace).ToUtf8() + '|' +
                std::to_string(dialog.m_bConfirm);
       },
       KeepsNothing,
       {{IDC_FIND_WHAT, "combo", wxString(), -1, -1,
         {"customer.csv", "product.csv", "product_class.csv", "sales_fact_1997.csv", "store.csv", "time_by_day.csv"}},
        {IDC_REPLACE_WITH, "combo", wxString(), -1, -1, {"sales_fact_1998.csv"}},
        {IDC_LOOK_IN, "choice", "Original table", -1, 1},
        {IDC_CONFIRM, "check", wxString(), 1}}},
      {"refresh table",
       [](CTarnwickDoc&) {
         static CMapStringToString tables;  // the logic keeps a pointer to it
         // Emptied for the same reason as the names in the rename table row: the map is static and
         // keeps its entries between calls.
         tables.RemoveAll();
         // Given out of order on purpose of the check: by name they are customer, new_store,
         // sales. The picture selects index 1, new_store, and one press of the down key in
         // ChangeRows moves to sales.
         for (const char16_t* name : {u"new_store", u"customer", u"sales"}) tables.SetAt(name, u"");
         auto logic = std::make_unique<CRefreshTableDlg>(&tables, true);
         logic->m_strCaption = u"Cannot find store.csv";
         logic->m_strTableName = u"store";
         logic->m_strOriginalName = u"old_store";
         return logic;
       },
       [](const CDialogLogic& logic) {
         const auto& dialog = static_cast<const CRefreshTableDlg&>(logic);
         return dialog.m_strTableName.ToUtf8() + '|' + std::to_string(dialog.m_bRemove);
       },
       KeepsNothing,
       {{1096, "text", "store"}, {1097, "text", "old_store"}, {IDC_TABLE_LIST, "listctrl", wxString(), -1, 1}}},
      {"schedule rebuild",
       [&folder](CTarnwickDoc&) -> std::unique_ptr<CDialogLogic> {
         // The scheduler is pointed at a path inside the temporary folder, so the dialog works
         // apart from any schedule kept elsewhere.
         auto logic = std::make_unique<CTaskSchedulerDlg>(pelmaris::scheduler::Scheduler(folder.File("scheduler")));
         // The number is an index into the list of schedules, where 2 stands for "Every Tuesday".
         // Together with the time below, the description starts with "2|23:45|".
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

// Fails for a label narrower than its text and for a list cell whose text its column cuts off.
void ExpectNothingCut(wxWindow& window) {
  // Walks the window tree depth first. Hidden children are skipped together with everything inside
  // them, and so are top-level children, which are windows of their own and not part of this
  // layout.
  for (wxWindow* child : window.GetChildren()) {
    if (child->IsTopLevel() || !child->IsShown()) continue;
    if (auto* label = dynamic_cast<wxStaticText*>(child)) {
      // The best size is the one the label asks for with its present text, so a smaller actual
      // width means that some of the text does not fit.
      EXPECT_GE(label->GetSize().x, label->GetBestSize().x) << label->GetLabel();
    } else if (auto* list = dynamic_cast<wxListCtrl*>(child); list && list->InReportView()) {
      // Limited to the report view, the one in which a list is laid out in columns with widths of
      // their own. Each cell is measured with the list's font; the column headers are not checked.
      for (int column = 0; column < list->GetColumnCount(); ++column) {
        for (long item = 0; item < list->GetItemCount(); ++item) {
          const wxString text = list->GetItemText(item, column);
          EXPECT_LE(list->GetTextExtent(text).x, list->GetColumnWidth(column)) << text;
        }
      }
    }
    // Also goes into labels and lists, which is harmless as they are checked by their own rules;
    // for panels this call is what reaches the controls inside them.
    ExpectNothingCut(*child);
  }
}

// The name arrives by value and is changed in place: "select field" becomes
// "designer_round_trip_select_field".
std::string ScreenshotName(std::string name) {
  std::replace(name.begin(), name.end(), ' ', '_');
  return "designer_round_trip_" + name;
}

TEST(DesignerDialogRoundTrip, WindowsShowTheModelAndOkWithoutAChangeKeepsTheFile) {
  // The windows have to be registered before the first dialog is opened, so that a logic object
  // can be matched with its window. All four groups are needed here; the tests below register just
  // the groups whose dialogs they open.
  RegisterDesignerDialogWindows();
  RegisterSourcesWindows();
  RegisterTransformWindows();
  RegisterCubeBuildWindows();
  SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");
  TempFolder folder;
  CTarnwickDoc doc;
  ASSERT_TRUE(doc.LoadProjectFile(CString(PELMARIS_SOURCE_DIR) + u"/samples/foodmart/sales.cubproj"));
  // Has to come before the first save, so that the added values are part of the file that all
  // later saves are compared with.
  AddStoredValues(doc);
  ASSERT_TRUE(doc.OnSaveDocument(folder.File("before.cubproj")));
  // The reference for every row. Saving also leaves the measures sorted by name in the document,
  // so the later saves start from the same order as this one.
  const std::string before = ReadBytes(folder.File("before.cubproj"));

  // The rows share one document and run in order. A row that stored something different would make
  // its own comparison fail and, as the change stays in the document, those of the rows after it
  // as well.
  for (const Row& row : Rows(folder, doc)) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<CDialogLogic> logic = row.make(doc);
    // Ends the whole test, not just this row, because the lines below dereference the logic.
    ASSERT_NE(logic, nullptr);
    // Has to be done before the round trip, since the OK that opens the second dialog is pressed
    // inside it.
    if (row.arm) row.arm();
    // The window as opened on the stored values, for a look at its layout.
    const auto screenshot = [&row](wxDialog& dialog) {
      pelmaris::ui::testing::Screenshot(ScreenshotName(row.name));
      ExpectNothingCut(dialog);
    };
    // Opens the window, runs the callback on it and presses OK. The result holds the picture of
    // the controls, any messages that came up, and the description of the logic before and after.
    const RoundTripResult trip = RoundTrip(*logic, row.describe, screenshot);
    EXPECT_EQ(trip.result, IDOK) << trip.shown.Describe();
    // The first message is read only when the check fails, as the text after the macro is
    // evaluated on failure alone; with an empty list it is not touched.
    EXPECT_TRUE(trip.messages.empty()) << trip.messages.front().ToUtf8();
    for (const ControlPicture& control : row.expected) pelmaris::ui::testing::ExpectShows(trip.shown, control);
    EXPECT_EQ(trip.logic_after, trip.logic_before);
    // Writes the dialog back although nothing was changed, as the command would after OK. This is
    // what makes the file comparison below test the way from the logic into the model.
    row.store(*logic, doc);
    ASSERT_TRUE(doc.OnSaveDocument(folder.File("after.cubproj")));
    // Compared as a plain true or false, so a failure does not print two complete project files.
    EXPECT_TRUE(ReadBytes(folder.File("after.cubproj")) == before);
  }
  SetScriptHostPath(u"");
}

// One control changed as a user changes it, and what the logic holds after OK.
struct ChangeRow {
  const char* name;
  std::function<std::unique_ptr<CDialogLogic>(CTarnwickDoc&)> make;
  std::function<std::string(const CDialogLogic&)> describe;
  // Runs on the open window before OK is pressed, and works through keys and clicks rather than by
  // setting the logic's members.
  std::function<void(wxDialog&)> change;
  // The complete description after OK, so a change that also disturbed another value of the same
  // dialog fails too.
  std::string expected;
};

// A wrong name is recorded as a failure, but the function still has to return a reference, so it
// falls back on the first row; the list must therefore not be empty. The reference is valid as
// long as the vector is.
const Row& RowNamed(const std::vector<Row>& rows, const char* name) {
  for (const Row& each : rows) {
    if (std::string(each.name) == name) return each;
  }
  ADD_FAILURE() << "no row " << name;
  return rows.front();
}

// Copies the make and describe functions out of the rows, so the result no longer needs the
// vector. It still needs the folder and the document that those functions refer to.
std::vector<ChangeRow> ChangeRows(const std::vector<Row>& rows) {
  // The stated return type keeps this a reference; without it the lambda would return a copy of
  // the whole row on each use.
  const auto row = [&rows](const char* name) -> const Row& { return RowNamed(rows, name); };
  return {
      {"level property renamed", row("level property").make, row("level property").describe,
       [](wxDialog& dialog) { Retype(dialog, CLevelPropertyDlg::IDC_NAME, "Province"); },
       "Province|{store}.{store_state}|Text"},
      {"measure hidden unticked", row("measure with every field set").make, DescribeMeasure,
       [](wxDialog& dialog) { ClickOn(dialog, CMeasureDlg::IDC_HIDDEN); },
       "Highest Cost|{sales_fact_1997}.{store_cost}|Max|Numeric|4|0|0|1"},
      {"measure digits typed", row("measure with every field set").make, DescribeMeasure,
       [](wxDialog& dialog) { Retype(dialog, CMeasureDlg::IDC_DIGITS, "1"); },
       "Highest Cost|{sales_fact_1997}.{store_cost}|Max|Numeric|1|1|0|1"},
      {"value type chosen with the keyboard", row("value type").make, row("value type").describe,
       [](wxDialog& dialog) { pelmaris::ui::testing::PressKey(dialog.FindWindow(CValueTypeDlg::IDC_VALUE_TYPE), WXK_DOWN); },
       "Numeric"},
      {"field action measure clicked", row("field action").make,
       [](const CDialogLogic& logic) {
         // The action is printed as the dialog's own number: clicking the measure button gives 3,
         // with Count as the aggregate that goes with it.
         const auto& dialog = static_cast<const CActionDlg&>(logic);
         return std::to_string(dialog.m_action) + '|' + dialog.m_aggregate.ToUtf8();
       },
       [](wxDialog& dialog) { ClickOn(dialog, CActionDlg::IDC_MEASURE); }, "3|Count"},
      {"select field chosen with the keyboard", row("select field").make,
       [](const CDialogLogic& logic) {
         // The pointer can be null while no field has been taken over, and then the description is
         // empty. The list starts on customer_id, so one press of the down key ends on gender.
         const CField* field = static_cast<const CSelectFieldDlg&>(logic).m_pField;
         return field ? FieldReferenceText(*field).ToUtf8() : std::string();
       },
       [](wxDialog& dialog) { pelmaris::ui::testing::PressKey(dialog.FindWindow(CSelectFieldDlg::IDC_LIST), WXK_DOWN); },
       "{customer}.{gender}"},
      {"filter date operator chosen with the keyboard", row("filter date").make, row("filter date").describe,
       [](wxDialog& dialog) { pelmaris::ui::testing::PressKey(dialog.FindWindow(CFilterDateDlg::IDC_OPERATOR), WXK_UP); },
       "interval|20240315-EBM0000C"},
      {"query renamed", row("query name").make, row("query name").describe,
       [](wxDialog& dialog) { Retype(dialog, IDC_QUERY_NAME, "Sales 1997"); }, "Sales 1997"},
      {"table renamed", row("rename table").make, row("rename table").describe,
       [](wxDialog& dialog) { Retype(dialog, IDC_RENAME, "shops"); }, "shops"},
      {"find and replace on display names without confirmation", row("find and replace tables").make,
       row("find and replace tables").describe,
       [](wxDialog& dialog) {
         // Moves from index 1, the original tables, to index 0, the display names, which is why
         // "store" is typed below and not "store.csv". With the confirmation unticked the result
         // reads "0|store|shop|0".
         pelmaris::ui::testing::PressKey(dialog.FindWindow(IDC_LOOK_IN), WXK_UP);
         ClickOn(dialog, IDC_CONFIRM);
         Retype(dialog, IDC_FIND_WHAT, "store");
         Retype(dialog, IDC_REPLACE_WITH, "shop");
       },
       "0|store|shop|0"},
      {"refresh table picks another row", row("refresh table").make,
       [](const CDialogLogic& logic) { return static_cast<const CRefreshTableDlg&>(logic).m_strSelectedTable.ToUtf8(); },
       [](wxDialog& dialog) { pelmaris::ui::testing::PressKey(dialog.FindWindow(IDC_TABLE_LIST), WXK_DOWN); }, "sales"},
      {"time dimension day clicked", row("time dimension").make, row("time dimension").describe,
       [](wxDialog& dialog) { ClickOn(dialog, 1073); }, "5"},
      {"calculated member digits typed", row("calculated member").make, row("calculated member").describe,
       [](wxDialog& dialog) { Retype(dialog, CCalculatedMemberDlg::IDC_DIGITS, "0"); },
       "Margin|[Measures].[Store Sales]-[Measures].[Store Cost]|0|0"},
      {"advanced expression typed", row("advanced expression").make, row("advanced expression").describe,
       [](wxDialog& dialog) {
         // This test does not call the row's arm function, so the answer to the value type dialog
         // is prepared here, while the first dialog is open and before its OK is pressed.
         OkInDialogWith(CValueTypeDlg::IDC_VALUE_TYPE);
         Retype(dialog, CAdvancedExpressionDlg::IDC_EXPRESSION, "value = 12");
       },
       "value = 12|Text"},
      {"add filter value typed", row("add filter on a new field").make, DescribeCriterion,
       [](wxDialog& dialog) { Retype(dialog, CAddFilterDlg::IDC_SINGLE_VALUE, "Salem"); },
       "{store}.{store_city}|equals|Salem"},
      {"transform field renamed", row("transform field").make, row("transform field").describe,
       [](wxDialog& dialog) { Retype(dialog, CTransformFieldDlg::IDC_NAME, "City Tidy"); },
       "City Tidy|Replace 'Mc' by 'Mac ';Remove from the right side of the field;Custom Transformation;"
       "Convert to NUMBER datatype (decimal symbol: ',');Convert to DATE datatype (format: '%D.%MN.%Y');"},
      {"replace match case unticked", row("replace step").make, row("replace step").describe,
       [](wxDialog& dialog) { ClickOn(dialog, CTransformReplaceDlg::IDC_MATCH_CASE); }, "Mc|Mac |0"},
      {"extract by count", row("extract step").make, DescribeExtract,
       [](wxDialog& dialog) {
         // The stored step cuts at a delimiter, so the count mode is chosen before a count is
         // typed. The delimiter and both flags stay in the logic although the mode no longer uses
         // them, which gives "0|3| - |1|1".
         ClickOn(dialog, CExtractDlg::IDC_BY_COUNT);
         Retype(dialog, CExtractDlg::IDC_COUNT, "3");
       },
       "0|3| - |1|1"},
      {"custom code typed", row("custom code step").make, row("custom code step").describe,
       [](wxDialog& dialog) { Retype(dialog, CCustomTransformationDlg::IDC_CODE, "a = UCase(a)"); }, "a = UCase(a)"},
      {"decimal symbol typed", row("convert to number step").make, row("convert to number step").describe,
       [](wxDialog& dialog) { Retype(dialog, CConvertToNumberDlg::IDC_DECIMAL_SYMBOL, "."); }, "."},
      {"date format typed", row("convert to date step").make, row("convert to date step").describe,
       [](wxDialog& dialog) { Retype(dialog, CConvertToDateDlg::IDC_FORMAT, "%Y"); },
       "%Y|janv;fevr;mars;avr;mai;juin;juil;aout;sept;oct;nov;dec"},
      {"month name typed", row("month names").make, row("month names").describe,
       [](wxDialog& dialog) { Retype(dialog, CMonthNamesDlg::MonthControlId(0), "jan"); },
       "jan;fevr;mars;avr;mai;juin;juil;aout;sept;oct;nov;dec;"},
  };
}

TEST(DesignerDialogRoundTrip, ControlsChangedByTheUserReachTheLogic) {
  // The cube build windows are left out, because no row in ChangeRows opens the schedule dialog.
  RegisterDesignerDialogWindows();
  RegisterSourcesWindows();
  RegisterTransformWindows();
  SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");
  TempFolder folder;
  CTarnwickDoc doc;
  ASSERT_TRUE(doc.LoadProjectFile(CString(PELMARIS_SOURCE_DIR) + u"/samples/foodmart/sales.cubproj"));
  AddStoredValues(doc);
  // Built on the same document that is passed to make below. The project is not saved in this
  // test, so the measures keep the order they were loaded in; the rows look them up by name and
  // work either way.
  const std::vector<Row> rows = Rows(folder, doc);
  // The logic is not stored into the document after a change, so each row starts from the values
  // of AddStoredValues and the order of the rows does not matter.
  for (const ChangeRow& row : ChangeRows(rows)) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<CDialogLogic> logic = row.make(doc);
    ASSERT_NE(logic, nullptr);
    const RoundTripResult trip = RoundTrip(*logic, row.describe, row.change);
    // On failure this prints the controls as they stood after the change and just before OK, which
    // shows whether the key or click arrived at all.
    EXPECT_EQ(trip.result, IDOK) << trip.before_ok.Describe();
    EXPECT_TRUE(trip.messages.empty()) << trip.messages.front().ToUtf8();
    EXPECT_EQ(trip.logic_after, row.expected);
  }
  SetScriptHostPath(u"");
}

// A right join is kept as a left join from the other side, its line drawn between the swapped ends.
TEST(DesignerDialogRoundTrip, RightJoinIsStoredAsTheSwappedLeftJoin) {
  RegisterSourcesWindows();
  TempFolder folder;
  CTarnwickDoc doc;
  ASSERT_TRUE(doc.LoadProjectFile(CString(PELMARIS_SOURCE_DIR) + u"/samples/foodmart/sales.cubproj"));
  AddStoredValues(doc);
  const std::vector<Row> rows = Rows(folder, doc);
  const Row& join = RowNamed(rows, "join properties");
  CRelation& relation = *doc.m_arrQueries[0]->m_arrRelations[0];
  // Both ends are remembered before the dialog is stored, because storing writes to this same
  // relation and exchanges them.
  const CField* fact = relation.m_pFirstField;
  const CField* time = relation.m_pSecondField;
  std::unique_ptr<CDialogLogic> logic = join.make(doc);
  ASSERT_NE(logic, nullptr);
  // Clicks the right join in a dialog that was opened on a left join; the relation itself is not
  // touched until the store call below.
  const RoundTripResult trip = RoundTrip(*logic, join.describe, [](wxDialog& dialog) { ClickOn(dialog, IDC_JOIN_RIGHT); });
  ASSERT_EQ(trip.result, IDOK) << trip.before_ok.Describe();
  join.store(*logic, doc);
  // Keeping all rows of the second table is the same as a left join that starts from it. Facts
  // right-joined to time therefore become time left-joined to facts, and the two fields change
  // places.
  EXPECT_EQ(relation.m_nJoinType, kJoinLeft);
  EXPECT_EQ(relation.m_pFirstField, time);
  EXPECT_EQ(relation.m_pSecondField, fact);
  // The anchors are read as the store call left them and then calculated anew. If they come out
  // equal, storing had already moved the line's ends along with the swapped fields; if the store
  // call had swapped the fields alone, the two would differ.
  const CPoint first = relation.m_ptFirstAnchor;
  const CPoint second = relation.m_ptSecondAnchor;
  relation.UpdateAnchorPoints();
  EXPECT_EQ(relation.m_ptFirstAnchor, first);
  EXPECT_EQ(relation.m_ptSecondAnchor, second);
}

}  // namespace

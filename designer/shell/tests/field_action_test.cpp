/*
 * Drives the field action dialog, the dimension and field pickers, the preview links and the time
 * dimension dialog by setting their members and calling their handlers directly. Where document
 * code opens a dialog itself, Runner() answers it from a queue, so the answer has to be queued
 * before the call. Views get their messages by posting, so PumpPosted must run before the recorded
 * messages are read. Message boxes collect until TakeMessages fetches them, which lets one check
 * cover several refusals.
 */
#include "designer/shell/ActionDlg.h"

#include <filesystem>
#include <fstream>

#include "designer/shell/ContentsLink.h"
#include "designer/sources/QueryDialogs.h"
#include "platform/core/text_codec.h"
#include "designer/shell/SelectDimensionDlg.h"
#include "designer/shell/SelectFieldDlg.h"
#include "designer/shell/TimeDimensionDlg.h"
#include "designer/shell/tests/dialog_test_support.h"
#include "designer/shell/tests/shell_test_support.h"
#include "platform/core/exceptions.h"

namespace {

class FieldActionTest : public DialogTest {};

TEST_F(FieldActionTest, WithoutDimensionsOnlyDimensionMeasureFilterAndTransform) {
  CActionDlg dialog(&doc_, amount_);
  dialog.OnInitDialog();
  // The suggested aggregate depends on the field: Sum for amount_ here, Count for gender_ below.
  EXPECT_EQ(dialog.m_aggregate, u"Sum");
  // With no dimension in the document there is nothing to attach a level or a property to, so
  // those choices and their lists are off, while a filter needs only the field.
  EXPECT_FALSE(dialog.IsControlEnabled(CActionDlg::IDC_LEVEL));
  EXPECT_FALSE(dialog.IsControlEnabled(CActionDlg::IDC_DIMENSIONS));
  EXPECT_FALSE(dialog.IsControlEnabled(CActionDlg::IDC_PROPERTY));
  EXPECT_FALSE(dialog.IsControlEnabled(CActionDlg::IDC_LEVELS));
  EXPECT_TRUE(dialog.IsControlEnabled(CActionDlg::IDC_FILTER));
  EXPECT_TRUE(dialog.GetLevelItems().empty());
  EXPECT_EQ(dialog.m_action, 0);

  CActionDlg text(&doc_, gender_);
  text.OnInitDialog();
  EXPECT_EQ(text.m_aggregate, u"Count");
  CField* band = AddField(*customer_, u"Band");
  // A transformed field loses the filter choice, so the kind is set before the dialog is built and
  // initialised.
  band->m_nKind = kFieldTransformed;
  CActionDlg transformed(&doc_, band);
  transformed.OnInitDialog();
  EXPECT_FALSE(transformed.IsControlEnabled(CActionDlg::IDC_FILTER));
}

TEST_F(FieldActionTest, OutcomesAndTheirViews) {
  CDimension* time = AddDimension(doc_, u"Time");
  CDimension* customer = AddDimension(doc_, u"Customer");
  // AddLevel takes over the level and returns its index. The pointer read back from m_arrLevels is
  // the one the level property row expects as its lParam.
  CLevel* gender = customer->m_arrLevels[customer->AddLevel(std::make_unique<CLevel>(customer, u"Gender", u"REGULAR"))];
  CActionDlg dialog(&doc_, gender_);
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.GetDimensionItems(), (std::vector<CString>{u"Time", u"Customer"}));  // project order
  EXPECT_EQ(dialog.GetLevelItems(), std::vector<CString>{u"[Customer].[Gender]"});
  // The first dimension in project order is preselected, even though Customer is the one that has
  // a level.
  EXPECT_EQ(dialog.m_dimensionName, u"Time");
  EXPECT_TRUE(dialog.IsControlEnabled(CActionDlg::IDC_PROPERTY));

  // One choice in the dialog and the message it must become. The meaning of l_param changes with
  // the action: the chosen dimension for 1, the level for 2, a number for the aggregate for 3 (Sum
  // gives 2), and otherwise 0.
  struct Row {
    int action;
    CString dimension;
    CString level;
    CString aggregate;
    UINT message;
    LPARAM l_param;
    bool diagram;
  };
  const Row rows[] = {
      {0, u"", u"", u"", WM_ADD_DIMENSION_FROM_FIELD, 0, false},
      {1, u"Customer", u"", u"", WM_ADD_LEVEL_FROM_FIELD, reinterpret_cast<LPARAM>(customer), false},
      {2, u"", u"[Customer].[Gender]", u"", WM_ADD_LEVEL_PROPERTY_FROM_FIELD, reinterpret_cast<LPARAM>(gender), false},
      {3, u"", u"", u"Count", WM_ADD_MEASURE_FROM_FIELD, 1, false},
      {3, u"", u"", u"Sum", WM_ADD_MEASURE_FROM_FIELD, 2, false},
      {3, u"", u"", u"Max", WM_ADD_MEASURE_FROM_FIELD, 3, false},
      {3, u"", u"", u"Min", WM_ADD_MEASURE_FROM_FIELD, 4, false},
      {4, u"", u"", u"", WM_ADD_FILTER_ON_FIELD, 0, true},
      {5, u"", u"", u"", WM_ADD_TRANSFORMED_FIELD, 0, true},
  };
  // One dialog serves all rows, so each row overwrites every choice, with empty texts too; a value
  // left from the row before could otherwise hide a wrong lookup.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    dialog.m_action = row.action;
    dialog.m_dimensionName = row.dimension;
    dialog.m_levelUniqueName = row.level;
    dialog.m_aggregate = row.aggregate;
    const auto outcome = dialog.GetOutcome();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->message, row.message);
    EXPECT_EQ(outcome->field, gender_);
    EXPECT_EQ(outcome->lParam, row.l_param);
    EXPECT_EQ(outcome->toDiagram, row.diagram);
  }
  dialog.m_action = 3;
  dialog.m_aggregate = u"sum";  // exact texts only
  EXPECT_FALSE(dialog.GetOutcome());
  dialog.m_action = 2;
  // A name that matches no level gives no outcome at all, rather than a message carrying a null
  // level.
  dialog.m_levelUniqueName = u"[Customer].[Nope]";
  EXPECT_FALSE(dialog.GetOutcome());
  (void)time;

  // The document's field action posts to the view.
  std::vector<RecordedMessage> messages;
  RecordingView project(kProjectViewClass, &messages);
  doc_.AddView(&project);
  // Only the action is changed; the aggregate stays at the Sum suggested for amount_, which is why
  // the message arrives with l_param 2.
  Runner().QueueAnswer(IDOK, [](CDialogLogic& logic) { static_cast<CActionDlg&>(logic).m_action = 3; });
  RunFieldAction(doc_, amount_);
  PumpPosted();
  // The view is a local object known to the document by address, so it is removed before the
  // ASSERT below can leave the test early.
  doc_.RemoveView(&project);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, WM_ADD_MEASURE_FROM_FIELD);
  EXPECT_EQ(messages[0].w_param, reinterpret_cast<WPARAM>(amount_));
  EXPECT_EQ(messages[0].l_param, 2);
}

TEST_F(FieldActionTest, PickersSortAndRequireASelection) {
  AddDimension(doc_, u"Time");
  CDimension* customer = AddDimension(doc_, u"Customer");
  CSelectDimensionDlg dimensions(&doc_);
  dimensions.OnInitDialog();
  ASSERT_EQ(dimensions.GetItems().size(), 2u);
  EXPECT_EQ(dimensions.GetItems()[0].first, u"Customer");
  // Nothing was selected by hand, so this OK takes the preselected first item of the sorted list,
  // Customer, although Time was added first.
  EXPECT_TRUE(dimensions.OnOK());
  EXPECT_EQ(dimensions.m_pDimension, customer);
  // -1 stands for no selection. The refused OK also clears the dimension that the previous OK had
  // stored.
  dimensions.m_selected = -1;
  EXPECT_FALSE(dimensions.OnOK());
  EXPECT_EQ(dimensions.m_pDimension, nullptr);

  // Hiding a field does not take it out of this picker: {Sales}.{Amount} is still listed below.
  amount_->m_nHidden = 1;
  CSelectFieldDlg fields(&doc_);
  fields.OnInitDialog();
  std::vector<CString> texts;
  for (const auto& item : fields.GetItems()) texts.push_back(item.first);
  EXPECT_EQ(texts, (std::vector<CString>{u"{Customer}.{Gender}", u"{Sales}.{Amount}", u"{Sales}.{Day}"}));
  // The index counts in the sorted list, so 1 is {Sales}.{Amount}.
  fields.m_selected = 1;
  EXPECT_TRUE(fields.OnOK());
  EXPECT_EQ(fields.m_pField, amount_);
  fields.m_selected = -1;
  EXPECT_FALSE(fields.OnOK());
  EXPECT_EQ(TakeMessages(), (std::vector<CString>{u"Please select a dimension.", u"Please select a field."}));

  // Both the document without a query and the new one without tables are refused in the
  // constructor, which shows its message before it throws; hence the two equal texts below.
  CTarnwickDoc no_query;
  EXPECT_THROW(CSelectFieldDlg{&no_query}, CUserException);
  CTarnwickDoc no_tables;
  no_tables.OnNewDocument();
  EXPECT_THROW(CSelectFieldDlg{&no_tables}, CUserException);
  EXPECT_EQ(TakeMessages(), std::vector<CString>(2, u"There is no data in your project. Please link to your database first."));
}

// The preview's field links open the field action; its "SQL Query" link shows the SQL the last
// cube preview left in the work folder (UTF-16 after its byte-order mark), or nothing.
TEST_F(FieldActionTest, ContentsLinksOpenTheFieldActionAndThePreviewSql) {
  std::vector<RecordedMessage> messages;
  RecordingView tree(kProjectViewClass, &messages);
  doc_.AddView(&tree);
  // The blank in the name makes the link carry %20, so the field is found only if the link text is
  // decoded.
  CField* blank = AddField(*customer_, u"Marital status");
  TempFolder folder;
  // Opening the output stream later does not create folders, so the query folder has to exist
  // first.
  std::filesystem::create_directories(folder.File("query").ToUtf8());
  const ContentsLinkTargets targets{CWndRef(), CWndRef(), folder.Str()};
  // Messages still waiting from earlier work would otherwise be delivered by PumpPosted and spoil
  // the exact list.
  pelmaris::core::GetHeadlessMessageLoop().Clear();

  CString title;
  Runner().QueueAnswer(IDOK, [&title](CDialogLogic& logic) { title = static_cast<CActionDlg&>(logic).m_title; });
  EXPECT_TRUE(RunContentsLink(doc_, ParseContentsLink(u"res://tarnwick/field.htm#table=Customer&field=Marital%20status"),
                              targets));
  PumpPosted();
  EXPECT_EQ(title, u"[Marital status]");
  EXPECT_EQ(messages, (std::vector<RecordedMessage>{
                          {kProjectViewClass, WM_ADD_DIMENSION_FROM_FIELD, reinterpret_cast<WPARAM>(blank), 0}}));
  // A link to an unknown field or table still counts as handled, but opens nothing: the dialog
  // count stays at the one shown above.
  EXPECT_TRUE(RunContentsLink(doc_, ParseContentsLink(u"FIELD.HTM#table=Customer&field=Gone"), targets));
  EXPECT_TRUE(RunContentsLink(doc_, ParseContentsLink(u"FIELD.HTM#table=Gone&field=Gender"), targets));
  EXPECT_EQ(Runner().GetShownDialogs().size(), 1u);

  EXPECT_TRUE(RunContentsLink(doc_, ParseContentsLink(u"res://tarnwick/sqlquery.htm"), targets));
  EXPECT_EQ(Runner().GetShownDialogs().size(), 1u);  // no preview yet: no dialog
  {
    // The inner block closes the stream, so the bytes are on disk before the link reads them.
    // Binary mode keeps the byte pairs unaltered.
    std::ofstream out(folder.File("query/sqlquery.txt").ToUtf8(), std::ios::binary);
    out << "\xFF\xFE" << pelmaris::core::Utf16ToUtf16LeBytes(u"SELECT \"Größe\"\r\nFROM t");
  }
  CString sql;
  Runner().QueueAnswer(IDOK, [&sql](CDialogLogic& logic) { sql = static_cast<CSQLQueryDlg&>(logic).m_strSql; });
  EXPECT_TRUE(RunContentsLink(doc_, ParseContentsLink(u"res://tarnwick/SQLQUERY.HTM"), targets));
  // The byte-order mark is gone from the text, and the umlaut and the line break come through
  // intact.
  EXPECT_EQ(sql, u"SELECT \"Größe\"\r\nFROM t");
  doc_.RemoveView(&tree);
}

TEST(TimeDimensionDlgTest, KeywordsByIndex) {
  // An index outside the list, such as 13 or -1, does not stop OK; it leaves the keyword empty.
  const std::pair<int, CString> rows[] = {{0, u"year"},     {1, u"yearquarter"}, {4, u"month"}, {8, u"weekofyear"},
                                          {12, u"mat"},     {13, u""},           {-1, u""}};
  for (const auto& [index, keyword] : rows) {
    CTimeDimensionDlg dialog(false);
    dialog.m_datePart = index;
    EXPECT_TRUE(dialog.OnOK());
    EXPECT_EQ(dialog.m_datePartCode, keyword) << index;
  }
  // The constructor's flag picks the wording: true for a dimension, false for a level.
  EXPECT_EQ(CTimeDimensionDlg(true).m_prompt, u"Select the date part for this dimension:");
  EXPECT_EQ(CTimeDimensionDlg(false).m_prompt, u"Select the date part for this level:");
}

}  // namespace

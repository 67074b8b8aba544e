/*
 * Drives the level, level property, measure and calculated member dialogs without a display, by
 * setting their fields and calling their handlers directly. Each test loads a dialog from the
 * model, acts on it, and compares both the dialog's state and the model behind it. Answers for
 * nested dialogs and message boxes are queued before the call that opens them, because that call
 * returns only after the answer is used. The level dialog edits copies of the properties, so the
 * level itself has to stay unchanged until OnOK and StoreToLevel have run.
 */
#include "designer/shell/CalculatedMemberDlg.h"
#include "designer/shell/DimensionLevelDlg.h"
#include "designer/shell/LevelPropertyDlg.h"
#include "designer/shell/MeasureDlg.h"
#include "designer/shell/tests/dialog_test_support.h"

namespace {

using pelmaris::core::HeadlessModalRunner;

// Adds to the base fixture a Store dimension with one City level. That level has an expression,
// one property and a sort text that names the property.
class LevelDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    store_ = AddDimension(doc_, u"Store");
    level_ = store_->m_arrLevels[store_->AddLevel(std::make_unique<CLevel>(store_, u"City", u"DAY"))];
    level_->SetExpression(query_->GetIdentifier(), Ref(gender_));
    // Differs in case from the property "color" added below, so the tests can tell a match that
    // ignores case from an exact one.
    level_->m_strSortBy = u"Property Color";
    auto color = std::make_unique<CLevelProperty>(level_, u"color");
    color->SetExpression(query_->GetIdentifier(), Ref(amount_));
    level_->AddProperty(std::move(color));
  }

  // Answers the property dialog with a name and a value.
  static void AnswerProperty(int button, const CString& name, const CString& value) {
    // The answer runs later, when the dialog opens, so name and value are captured by value. The
    // cast is unchecked: the next dialog shown must be the property dialog.
    Runner().QueueAnswer(button, [=](CDialogLogic& logic) {
      auto& property = static_cast<CLevelPropertyDlg&>(logic);
      // A read-only name is left as the dialog set it, so the KEY test can pass an empty name and
      // still get "KEY".
      if (!property.m_nameReadOnly) property.m_name = name;
      property.m_value = value;
      property.m_valueType = u"Numeric";
    });
  }

  // Plain pointers into the document's model, which owns both objects.
  CDimension* store_ = nullptr;
  CLevel* level_ = nullptr;
};

TEST_F(LevelDialogTest, SortListFollowsThePropertiesIgnoringCase) {
  CDimensionLevelDlg dialog(&doc_, level_, store_);
  dialog.LoadFromLevel();
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.GetSortItems(), (std::vector<CString>{u"Name Value", u"Property color"}));
  // The sort text keeps the level's own spelling although the list shows "Property color".
  EXPECT_EQ(dialog.m_sortBy, u"Property Color");
  EXPECT_EQ(dialog.GetPropertyValue(0), Ref(amount_));
  // A standard dimension: level type disabled and REGULAR.
  EXPECT_FALSE(dialog.IsControlEnabled(CDimensionLevelDlg::IDC_LEVEL_TYPE));
  // The level was created as DAY, but that type shows only when the dimension is a time dimension.
  EXPECT_EQ(dialog.m_levelType, u"REGULAR");
  // Nothing is selected yet; selecting row 0 below enables the button.
  EXPECT_FALSE(dialog.IsControlEnabled(CDimensionLevelDlg::IDC_MODIFY));

  // Renaming the property drops the sort text back to "Name Value".
  dialog.SetSelectedProperty(0);
  EXPECT_TRUE(dialog.IsControlEnabled(CDimensionLevelDlg::IDC_MODIFY));
  AnswerProperty(IDOK, u"Colour", Ref(amount_));
  dialog.OnModify();
  EXPECT_EQ(dialog.m_properties[0]->m_strName, u"Colour");
  EXPECT_EQ(dialog.m_sortBy, u"Name Value");
  EXPECT_EQ(level_->m_arrProperties[0]->m_strName, u"color");  // the level is untouched
}

TEST_F(LevelDialogTest, DeleteAsksAndFallsBack) {
  CDimensionLevelDlg dialog(&doc_, level_, store_);
  dialog.LoadFromLevel();
  dialog.OnInitDialog();
  dialog.SetSelectedProperty(0);
  // The first answer refuses and the second agrees, so the same question appears twice in the
  // messages and only the second call removes the property.
  Boxes().QueueAnswer(IDNO);
  dialog.OnDelete();
  EXPECT_EQ(dialog.m_properties.size(), 1u);
  Boxes().QueueAnswer(IDYES);
  dialog.OnDelete();
  EXPECT_EQ(TakeMessages(), (std::vector<CString>{u"Are you sure you want to delete this property ?",
                                                  u"Are you sure you want to delete this property ?"}));
  EXPECT_TRUE(dialog.m_properties.empty());
  EXPECT_EQ(dialog.m_sortBy, u"Name Value");
  EXPECT_FALSE(dialog.IsControlEnabled(CDimensionLevelDlg::IDC_DELETE));
  // The deletion reached the dialog's copies, not the level.
  EXPECT_EQ(level_->m_arrProperties.GetSize(), 1);
}

TEST_F(LevelDialogTest, KeyPropertyOnceAndOkHandsOverTheWorkingCopies) {
  // Must be set before the dialog loads, since the dimension's type decides whether the level type
  // can be edited.
  store_->m_nType = kDimensionTime;
  CDimensionLevelDlg dialog(&doc_, level_, store_);
  dialog.LoadFromLevel();
  dialog.OnInitDialog();
  EXPECT_TRUE(dialog.IsControlEnabled(CDimensionLevelDlg::IDC_LEVEL_TYPE));
  EXPECT_EQ(dialog.m_levelType, u"DAY");

  AnswerProperty(IDOK, u"", Ref(gender_));
  EXPECT_TRUE(dialog.OnCommand(ID_ADD_KEY_PROPERTY));
  ASSERT_EQ(dialog.m_properties.size(), 2u);
  EXPECT_EQ(dialog.m_properties[1]->m_strName, u"KEY");
  // The queued answer chose "Numeric", which is stored as 2.
  EXPECT_EQ(dialog.m_properties[1]->m_nValueType, 2);
  EXPECT_EQ(dialog.m_properties[1]->m_pLevel, level_);

  // A second KEY: the property dialog refuses the name, then the user cancels.
  AnswerProperty(IDOK, u"", Ref(gender_));
  // The refused OK leaves the property dialog open, so it needs a second answer to close.
  AnswerProperty(IDCANCEL, u"", u"");
  dialog.OnCommand(ID_ADD_KEY_PROPERTY);
  EXPECT_EQ(TakeMessages(), std::vector<CString>{u"This property name already exists for this level."});
  EXPECT_EQ(dialog.m_properties.size(), 2u);

  // Cancel would discard all this: the level still has its one property.
  EXPECT_EQ(level_->m_arrProperties.GetSize(), 1);
  // The surrounding spaces are trimmed: "  Town " is stored as "Town".
  dialog.m_name = u"  Town ";
  ASSERT_TRUE(dialog.OnOK());
  dialog.StoreToLevel();
  EXPECT_EQ(level_->m_strName, u"Town");
  // The original "color" plus the new KEY, in the order of the dialog's list.
  ASSERT_EQ(level_->m_arrProperties.GetSize(), 2);
  EXPECT_EQ(level_->m_arrProperties[1]->m_strName, u"KEY");
  EXPECT_EQ(level_->m_arrProperties[1]->GetExpression(query_->GetIdentifier()), Ref(gender_));
}

TEST_F(LevelDialogTest, CheckingModeChecksTheLevelOrOpensTheFailingProperty) {
  // The parenthesis is left open. The text has 24 characters, so the error is reported just past
  // its end, in column 25.
  level_->SetExpression(query_->GetIdentifier(), u"Left({Customer}.{Gender}");
  {
    CDimensionLevelDlg dialog(&doc_, level_, store_);
    dialog.LoadFromLevel();
    dialog.m_autoCheck = true;
    dialog.OnInitDialog();
    // Opening in checking mode only starts a 200 ms timer; the test calls OnTimer itself instead
    // of waiting.
    EXPECT_EQ(dialog.GetTimers().at(CDimensionLevelDlg::kCheckTimer), 200u);
    dialog.OnTimer(CDimensionLevelDlg::kCheckTimer);
    // The timer stops itself, so the check runs once.
    EXPECT_TRUE(dialog.GetTimers().empty());
    const auto messages = TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(BeginsWith(messages[0], u"Name Value (Column 25)\n")) << messages[0].ToUtf8();
    // The message counts columns from 1 and the edit control from 0, so column 25 puts the caret
    // at 24.
    EXPECT_EQ(dialog.GetOwnEdit().GetSelStart(), 24);
  }
  {
    // The property is matched by its exact name and opened in checking mode.
    CDimensionLevelDlg dialog(&doc_, level_, store_);
    dialog.LoadFromLevel();
    dialog.m_autoCheck = true;
    // Points at the level's own property while the dialog holds copies, which is why the match
    // goes by name and not by pointer.
    dialog.m_pOpenProperty = level_->m_arrProperties[0];
    dialog.OnInitDialog();
    Runner().QueueAnswer(IDCANCEL);
    dialog.OnTimer(CDimensionLevelDlg::kCheckTimer);
    EXPECT_EQ(Runner().GetShownDialogs(), std::vector<UINT>{CLevelPropertyDlg::IDD});
    EXPECT_EQ(dialog.GetSelectedProperty(), 0);
  }
  CLevelPropertyDlg property(&doc_);
  property.m_value = u"1 +";
  property.m_autoCheck = true;
  property.OnInitDialog();
  property.OnTimer(CLevelPropertyDlg::kCheckTimer);
  const auto messages = TakeMessages();
  // Also shows that the previous dialog raised no message of its own: with a property to open, the
  // level's broken expression was not reported.
  ASSERT_EQ(messages.size(), 1u);
  // "1 +" has three characters, so the missing operand is reported in column 4. Unlike the level
  // dialog, the text starts with the column alone.
  EXPECT_TRUE(BeginsWith(messages[0], u"Column 4\n")) << messages[0].ToUtf8();
}

TEST_F(LevelDialogTest, ModifyOpensKeyAndParentReadOnly) {
  auto key = std::make_unique<CLevelProperty>(level_, u"key");  // a custom property the user named key
  level_->AddProperty(std::move(key));
  CDimensionLevelDlg dialog(&doc_, level_, store_);
  dialog.LoadFromLevel();
  dialog.OnInitDialog();
  // Row 0 is "color" and row 1 is "key"; only the second opens with a fixed name, and its lower
  // case makes no difference.
  for (const int row : {0, 1}) {
    dialog.SetSelectedProperty(row);
    Runner().QueueAnswer(IDCANCEL, [row](CDialogLogic& logic) {
      auto& property = static_cast<CLevelPropertyDlg&>(logic);
      EXPECT_EQ(property.m_nameReadOnly, row == 1);
      // Two properties less the one being edited, so a property does not clash with its own name.
      EXPECT_EQ(property.m_otherNames.GetSize(), 1);
      EXPECT_EQ(property.m_valueType, u"Text");
    });
    dialog.OnModify();
  }
  // The expectations above run inside the answers. An empty queue proves that both dialogs really
  // opened.
  EXPECT_EQ(Runner().GetPendingCount(), 0u);
}

TEST_F(LevelDialogTest, MeasureAggregatesAndNumericValues) {
  struct Row {
    CString aggregate;
    CString valueType;
    bool closes;
  };
  auto* measure = doc_.m_arrMeasures[doc_.m_arrMeasures.Add(std::make_unique<CMeasure>(kMeasureStored, &doc_, u"Amount"))];
  measure->m_strAggregate = u"Sum";
  // Sum needs a numeric value, so Date and Text are refused, while Count accepts Text. The
  // expression is the same in each row, so only the aggregate and the value type decide.
  const Row rows[] = {{u"Sum", u"Date", false}, {u"Sum", u"Text", false}, {u"Count", u"Text", true},
                      {u"Max", u"Numeric", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE((row.aggregate + u" " + row.valueType).ToUtf8());
    CMeasureDlg dialog(measure);
    dialog.m_pDoc = &doc_;
    dialog.m_name = u"Amount";
    dialog.m_value = Ref(day_);
    dialog.m_aggregate = row.aggregate;
    dialog.m_valueType = row.valueType;
    EXPECT_EQ(dialog.OnOK(), row.closes);
    const auto messages = TakeMessages();
    EXPECT_EQ(messages.empty(), row.closes);
    if (!row.closes) { EXPECT_EQ(messages[0].Left(37), u"This value is not a numeric value. Yo"); }
  }
  // Opening selects by the beginning of the text, from the second item on.
  CMeasureDlg dialog(measure);
  dialog.m_pDoc = &doc_;
  // The format holds the digits and then the thousands separator: "0" and "n" load as digits "0"
  // and separator 0.
  measure->m_strFormat = u"#!#0#n";
  dialog.LoadFromMeasure();
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.m_aggregate, u"Sum");
  EXPECT_EQ(dialog.m_digits, u"0");
  EXPECT_EQ(dialog.m_thousandsSeparator, 0);
  // A lower-case "m" is enough to select "Max", and the field then holds the item's full text.
  dialog.m_aggregate = u"m";
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.m_aggregate, u"Max");
  // The digits are written as typed, and separator 1 becomes "y", giving "#!#ab#y".
  dialog.m_digits = u"ab";
  dialog.m_thousandsSeparator = 1;
  dialog.StoreToMeasure();
  EXPECT_EQ(measure->m_strFormat, u"#!#ab#y");
}

// OK on an untouched dialog leaves the saved project as it was, whatever form its format has.
TEST_F(LevelDialogTest, UntouchedOkKeepsTheSavedProject) {
  TempFolder folder;
  auto* amount = doc_.m_arrMeasures[doc_.m_arrMeasures.Add(std::make_unique<CMeasure>(kMeasureStored, &doc_, u"Amount"))];
  amount->SetExpression(query_->GetIdentifier(), Ref(amount_));
  amount->m_strAggregate = u"Sum";
  auto* ratio = doc_.m_arrMeasures[doc_.m_arrMeasures.Add(std::make_unique<CMeasure>(kMeasureCalculated, &doc_, u"Ratio"))];
  ratio->SetExpression(kCalculatedMemberKey, u"[Measures].[Amount] / 2");
  // No format, one without its separator part, a complete one, and one in another form. Storing
  // must not rewrite any of them into the complete form.
  for (const CString& format : {CString(), CString(u"#!#5#"), CString(u"#!#0#n"), CString(u"0.00")}) {
    SCOPED_TRACE(format.ToUtf8());
    amount->m_strFormat = format;
    ratio->m_strFormat = format;
    ASSERT_TRUE(doc_.OnSaveDocument(folder.File("before.cubproj")));
    CMeasureDlg measure(amount);
    measure.m_pDoc = &doc_;
    measure.LoadFromMeasure();
    measure.OnInitDialog();
    measure.StoreToMeasure();
    CCalculatedMemberDlg member(ratio);
    member.m_pDoc = &doc_;
    member.LoadFromMeasure();
    member.StoreToMeasure();
    ASSERT_TRUE(doc_.OnSaveDocument(folder.File("after.cubproj")));
    // Compares the whole files byte by byte, so a change to any other saved value would show too.
    EXPECT_EQ(ReadBytes(folder.File("after.cubproj")), ReadBytes(folder.File("before.cubproj")));
  }
  // A changed control still writes the format.
  CMeasureDlg measure(amount);
  measure.m_pDoc = &doc_;
  measure.LoadFromMeasure();
  // The measure still has "0.00", the loop's last format. Changing the separator rewrites it in
  // the full form, with digits "2" and "n" for no separator.
  measure.m_thousandsSeparator = 0;
  measure.StoreToMeasure();
  EXPECT_EQ(amount->m_strFormat, u"#!#2#n");
}

TEST_F(LevelDialogTest, CalculatedMemberMenuInsertsOperatorsAndMeasures) {
  auto* amount = doc_.m_arrMeasures[doc_.m_arrMeasures.Add(std::make_unique<CMeasure>(kMeasureStored, &doc_, u"Amount"))];
  amount->m_strAggregate = u"Sum";
  amount->m_nShowAggregate = 1;
  // Stands between the two stored measures, so the menu has to skip it: Amount gets 34010 and Rows
  // 34011, with no gap.
  doc_.m_arrMeasures.Add(std::make_unique<CMeasure>(kMeasureCalculated, &doc_, u"Ratio"));
  auto* count = doc_.m_arrMeasures[doc_.m_arrMeasures.Add(std::make_unique<CMeasure>(kMeasureStored, &doc_, u"Rows"))];
  count->m_nShowAggregate = 0;

  CCalculatedMemberDlg dialog(nullptr);
  dialog.m_pDoc = &doc_;
  const CPopupMenu menu = dialog.BuildArrowMenu();
  // Six entries, a separator at index 6, then the two stored measures.
  ASSERT_EQ(menu.size(), 9u);
  EXPECT_EQ(menu[4].text, u"Square");
  EXPECT_TRUE(menu[6].IsSeparator());
  EXPECT_EQ(menu[7].id, 34010u);
  EXPECT_EQ(menu[7].text, amount->GetCaption());
  EXPECT_EQ(menu[8].text, u"Rows");

  dialog.m_formula = u"[A]XX";
  // Selects "XX". The command replaces the selection with " ^ 2 " and leaves the caret behind it,
  // where the next command inserts "[Rows]".
  dialog.GetOwnEdit().SetSel(3, 5);
  dialog.OnCommand(34004);
  EXPECT_EQ(dialog.m_formula, u"[A] ^ 2 ");
  dialog.OnCommand(34011);
  EXPECT_EQ(dialog.m_formula, u"[A] ^ 2 [Rows]");
  dialog.OnCommand(34012);  // no such measure
  EXPECT_EQ(dialog.m_formula, u"[A] ^ 2 [Rows]");
  // An id below the menu's range is reported as not handled, whereas 34012 above changes nothing.
  EXPECT_FALSE(dialog.OnCommand(33999));
}

}  // namespace

/*
 * Checks what the cube designer's dialogs accept, refuse and change, by driving the dialog objects
 * directly: a test fills the public fields, calls OnOK or OnCommand, then reads the fields, the
 * edit's caret and the message texts back. The document comes from the base fixture, with a Sales
 * table (Amount, Day) and a Customer table (Gender), and the setup here adds dimensions and
 * measures whose names can clash. Field commands are numbered from 34000 over the visible fields
 * in table order, so a test that hides a field shifts the ids it uses. Nested dialogs take answers
 * that must be queued before the call that opens them.
 */
#include <functional>

#include "designer/shell/AdvancedExpressionDlg.h"
#include "designer/shell/CalculatedMemberDlg.h"
#include "designer/shell/DialogChecks.h"
#include "designer/shell/DimensionDlg.h"
#include "designer/shell/DimensionLevelDlg.h"
#include "designer/shell/FieldMenu.h"
#include "designer/shell/LevelPropertyDlg.h"
#include "designer/shell/MeasureDlg.h"
#include "designer/shell/ValueTypeDlg.h"
#include "designer/shell/tests/dialog_test_support.h"

namespace {

enum class Kind { kDimension, kLevel, kProperty, kMeasure, kCalculated };

// Serves only the trace text of a failing row, so the wording has no effect on the checks.
const char16_t* KindName(Kind kind) {
  switch (kind) {
    case Kind::kDimension: return u"dimension";
    case Kind::kLevel: return u"level";
    case Kind::kProperty: return u"property";
    case Kind::kMeasure: return u"measure";
    case Kind::kCalculated: return u"calculated member";
  }
  // Reached only by a value outside the enumerators; it gives the function a result on that path
  // too.
  return u"";
}

class DialogChecksTest : public DialogTest {
 protected:
  void SetUp() override {
    // Has to run first: it creates the document, the query and amount_, which the lines below and
    // PressOk use.
    DialogTest::SetUp();
    // A second dimension to clash with: renaming Store to "time" must fail, while a Store level
    // may be called "Year" because level names are compared within one dimension.
    CDimension* time = AddDimension(doc_, u"Time");
    time->AddLevel(std::make_unique<CLevel>(time, u"Year", u"YEAR"));
    store_ = AddDimension(doc_, u"Store");
    store_->AddLevel(std::make_unique<CLevel>(store_, u"Country", u"REGULAR"));
    // AddLevel takes ownership and returns the index, which is used at once to get the plain
    // pointer back from the dimension.
    city_ = store_->m_arrLevels[store_->AddLevel(std::make_unique<CLevel>(store_, u"City", u"REGULAR"))];
    // Two measures share the name and differ in the aggregate, so "amount" with Sum clashes while
    // "amount" with Max is free.
    AddMeasure(u"Amount", u"Sum");
    AddMeasure(u"Amount", u"Count");
    edited_ = AddMeasure(u"Quantity", u"Sum");
  }

  // The document's array owns the measure; the returned pointer is borrowed and is looked up by
  // the index that Add returns.
  CMeasure* AddMeasure(const CString& name, const CString& aggregate, int kind = kMeasureStored) {
    auto measure = std::make_unique<CMeasure>(kind, &doc_, name);
    measure->m_strAggregate = aggregate;
    measure->m_nShowAggregate = 0;
    return doc_.m_arrMeasures[doc_.m_arrMeasures.Add(std::move(measure))];
  }

  // Presses OK in the dialog of the kind with the name (and a good expression); the message
  // shown (empty when it closed) and the name as the dialog keeps it.
  std::pair<CString, CString> PressOk(Kind kind, const CString& name, const CString& aggregate = u"Sum") {
    // A valid field reference, so that in the dialogs with an expression only the name can be
    // refused.
    const CString expression = Ref(amount_);
    bool closed = false;
    CString kept;
    switch (kind) {
      case Kind::kDimension: {
        // Edits Store itself, which is why the name "store" is accepted: a dimension does not
        // clash with its own name.
        CDimensionDlg dialog(store_, &doc_);
        dialog.m_name = name;
        closed = dialog.OnOK();
        kept = dialog.m_name;
        break;
      }
      case Kind::kLevel: {
        CDimensionLevelDlg dialog(&doc_, city_, store_);
        dialog.m_name = name;
        dialog.m_expression = expression;
        closed = dialog.OnOK();
        kept = dialog.m_name;
        break;
      }
      case Kind::kProperty: {
        CLevelPropertyDlg dialog(&doc_);
        // This dialog compares against a list of names handed to it, here in lower case, so the
        // row with "Color" also shows that case is ignored.
        dialog.m_otherNames.Add(u"color");
        dialog.m_name = name;
        dialog.m_value = expression;
        closed = dialog.OnOK();
        kept = dialog.m_name;
        break;
      }
      case Kind::kMeasure: {
        CMeasureDlg dialog(edited_);
        dialog.m_pDoc = &doc_;
        dialog.m_name = name;
        dialog.m_value = expression;
        dialog.m_valueType = u"Numeric";
        dialog.m_aggregate = aggregate;
        closed = dialog.OnOK();
        kept = dialog.m_name;
        break;
      }
      case Kind::kCalculated: {
        // No measure is being edited, so the names in the document all belong to others, and
        // "AMOUNT" clashes without an aggregate being given.
        CCalculatedMemberDlg dialog(nullptr);
        dialog.m_pDoc = &doc_;
        dialog.m_name = name;
        closed = dialog.OnOK();
        kept = dialog.m_name;
        break;
      }
    }
    const auto messages = TakeMessages();
    // Holds for the five dialogs: OnOK either closes without a message or stays open and shows
    // one. That is what lets an empty message stand for "closed" in the result.
    EXPECT_EQ(closed, messages.empty());
    return {messages.empty() ? CString() : messages.front(), kept};
  }

  CDimension* store_ = nullptr;
  CLevel* city_ = nullptr;
  CMeasure* edited_ = nullptr;
};

TEST_F(DialogChecksTest, NameChecksOfTheFiveDialogs) {
  const CString forbidden = u"  [  ]  .  \\  /  ;  :  !  \"  '  ^  %";
  struct Row {
    Kind kind;
    CString name;
    CString aggregate;
    CString message;
    CString kept;
  };
  // A row gives kind, typed name, aggregate, expected message and kept name. Rows that expect a
  // message leave the kept name out. For example "  NAME " is refused as reserved because blanks
  // and case are ignored, whereas "Names" passes since the whole word must match, and " Sales " is
  // kept as "Sales".
  const Row rows[] = {
      {Kind::kDimension, u"name", u"", u"This is a reserved keyword. Please choose a different name for this dimension."},
      {Kind::kDimension, u"  NAME ", u"", u"This is a reserved keyword. Please choose a different name for this dimension."},
      {Kind::kDimension, u"Names", u"", u"", u"Names"},
      {Kind::kDimension, u" Sales ", u"", u"", u"Sales"},
      {Kind::kDimension, u" \t ", u"", u"Name is empty."},
      {Kind::kDimension, u"time", u"", u"This dimension name already exists."},
      {Kind::kDimension, u"store", u"", u"", u"store"},
      {Kind::kDimension, u"a/b", u"", u"Dimension name can not contain any of the following characters:\n" + forbidden},
      {Kind::kLevel, u"parent", u"", u"The name 'parent' is a reserved keyword."},
      {Kind::kLevel, u"   ", u"", u"Name is empty."},
      {Kind::kLevel, u"KEY", u"", u"", u"KEY"},
      {Kind::kLevel, u"country", u"", u"This level name already exists in this dimension."},
      {Kind::kLevel, u"Year", u"", u"", u"Year"},  // a level of another dimension
      {Kind::kLevel, u"A%", u"", u"Level name can not contain any of the following characters:\n" + forbidden},
      {Kind::kProperty, u"Color", u"", u"This property name already exists for this level."},
      {Kind::kProperty, u"", u"", u"Name is empty."},
      {Kind::kProperty, u" a.b ", u"", u"", u"a.b"},  // no character check here
      {Kind::kMeasure, u"amount", u"Sum", u"This name already exists."},
      {Kind::kMeasure, u"amount", u"Max", u"", u"amount"},
      {Kind::kMeasure, u"Price;", u"Sum", u"Measure name can not contain any of the following characters:\n" + forbidden},
      {Kind::kCalculated, u"AMOUNT", u"", u"This name already exists."},
      {Kind::kCalculated, u" Share ", u"", u"", u"Share"},
      {Kind::kCalculated, u"x'y", u"", u"Calculated members name can not contain any of the following characters:\n" + forbidden},
      {Kind::kCalculated, CString(u'n', 10000), u"", u"", CString(u'n', 10000)},
  };
  for (const Row& row : rows) {
    // Cut to 20 characters because the last row's name has 10000.
    SCOPED_TRACE((CString(KindName(row.kind)) + u" " + row.name.Left(20)).ToUtf8());
    // An empty aggregate in a row means Sum; only the measure dialog uses it.
    const auto [message, kept] = PressOk(row.kind, row.name, row.aggregate.IsEmpty() ? CString(u"Sum") : row.aggregate);
    EXPECT_EQ(message, row.message);
    // A refused name is not compared, as the rows do not state what the dialog keeps then.
    if (row.message.IsEmpty()) { EXPECT_EQ(kept, row.kept); }
  }
}

TEST_F(DialogChecksTest, ExpressionChecksGiveEachDialogsTextAndTheCaret) {
  struct Row {
    Kind kind;
    CString expression;
    CString message;  // the beginning of the message
    int caret;        // -1: not checked
  };
  // The message counts columns from 1 within the line, the caret from 0 over the whole text.
  // "{Sales}.{Amount} +" has 18 characters, so the error just past its end is column 19 and caret
  // 18. In the measure row the first line takes 9 characters plus CR and LF, so column 11 of the
  // second line is caret 11 + 10 = 21.
  const Row rows[] = {
      {Kind::kLevel, u" \t\r\n ", u"Name Value should not be empty.", -1},
      {Kind::kProperty, u"\r\n\r\n", u"Value should not be empty.", -1},
      {Kind::kMeasure, u"", u"Value should not be empty.", -1},
      {Kind::kLevel, u"{Sales}.{Amount} +", u"Name Value (Column 19)\n", 18},
      {Kind::kProperty, u"Left({Customer}.{Gender}, 1))", u"Column 29\n", 28},
      {Kind::kMeasure, u"value = 1\r\nvalue = (2", u"Value (Column 11)\n", 21},
      {Kind::kLevel, u"\"\u4E2D\u00E9\" & {Customer}.{Gender}", u"", -1},  // beyond Latin-1 checks like any text
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expression.ToUtf8());
    bool closed = false;
    int caret = -1;
    if (row.kind == Kind::kLevel) {
      CDimensionLevelDlg dialog(&doc_, city_, store_);
      // The level's own name passes the name check, so a refusal can only come from the
      // expression; the other two branches pick an acceptable name likewise.
      dialog.m_name = u"City";
      dialog.m_expression = row.expression;
      closed = dialog.OnOK();
      caret = dialog.GetOwnEdit().GetSelStart();
    } else if (row.kind == Kind::kProperty) {
      CLevelPropertyDlg dialog(&doc_);
      dialog.m_name = u"Short";
      dialog.m_value = row.expression;
      closed = dialog.OnOK();
      caret = dialog.GetOwnEdit().GetSelStart();
    } else {
      CMeasureDlg dialog(edited_);
      dialog.m_pDoc = &doc_;
      dialog.m_name = u"Quantity";
      dialog.m_aggregate = u"Count";
      dialog.m_value = row.expression;
      closed = dialog.OnOK();
      caret = dialog.GetOwnEdit().GetSelStart();
    }
    const auto messages = TakeMessages();
    EXPECT_EQ(closed, row.message.IsEmpty());
    if (row.message.IsEmpty()) {
      EXPECT_TRUE(messages.empty());
      continue;
    }
    // Stops the test here, since the lines below read the first message.
    ASSERT_EQ(messages.size(), 1u);
    // Only the beginning is fixed by the dialog; after the column line comes text from the script
    // host, which is not compared.
    EXPECT_EQ(messages[0].Left(row.message.GetLength()), row.message);
    if (row.caret >= 0) {
      EXPECT_GT(messages[0].GetLength(), row.message.GetLength());  // the host's own text follows
      EXPECT_EQ(caret, row.caret);
    }
  }
}

TEST_F(DialogChecksTest, FieldMenuNumbersVisibleFieldsOnly) {
  // A table whose only field is hidden still gets its submenu, which stays empty and uses up no
  // id.
  CTable* empty = AddTable(*query_, u"Hidden only");
  AddField(*empty, u"X")->m_nHidden = 1;
  // Hiding Amount moves Day to the first id, 34000; in the tests that leave it visible Day is
  // 34001.
  amount_->m_nHidden = 1;  // Sales: Amount hidden, Day visible
  CField* band = AddField(*customer_, u"Band");
  // A transformed field is listed by kVisible and left out by kVisiblePlain, which is the
  // difference the two menus below show.
  band->m_nKind = kFieldTransformed;
  const auto tables = QueryTables(query_);

  const CPopupMenu menu = BuildFieldMenu(tables, FieldMenuFilter::kVisible);
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[0].text, u"Sales");
  ASSERT_EQ(menu[0].children.size(), 1u);
  // Numbering runs on across the tables: Day 34000, then Gender 34001 and Band 34002 in the next
  // submenu.
  EXPECT_EQ(menu[0].children[0].id, 34000u);
  EXPECT_EQ(menu[1].children[0].id, 34001u);  // Gender
  EXPECT_EQ(menu[1].children[1].id, 34002u);  // Band
  EXPECT_TRUE(menu[2].submenu);
  EXPECT_TRUE(menu[2].children.empty());
  // The id is turned back into a field by counting again, so the lookup needs the same tables and
  // the same filter as the menu it came from. An id past the last field yields null.
  EXPECT_EQ(FindFieldMenuField(tables, FieldMenuFilter::kVisible, 34000), day_);
  EXPECT_EQ(FindFieldMenuField(tables, FieldMenuFilter::kVisible, 34002), band);
  EXPECT_EQ(FindFieldMenuField(tables, FieldMenuFilter::kVisible, 34003), nullptr);

  const CPopupMenu plain = BuildFieldMenu(tables, FieldMenuFilter::kVisiblePlain);
  EXPECT_EQ(plain[1].children.size(), 1u);
  // Without Band the last id is 34001, so the id that meant Band under the other filter now finds
  // nothing.
  EXPECT_EQ(FindFieldMenuField(tables, FieldMenuFilter::kVisiblePlain, 34002), nullptr);

  // The expression button: "Advanced...", a separator, then the tables; nothing without a query.
  const CPopupMenu button = BuildExpressionButtonMenu(doc_);
  EXPECT_EQ(button[0].id, ID_ADVANCED_EXPRESSION);
  EXPECT_TRUE(button[1].IsSeparator());
  // The two leading items and three tables, the one without visible fields included.
  EXPECT_EQ(button.size(), 5u);
  // OnNewDocument is not called on it, unlike the fixture's document, and it has no query to list.
  CTarnwickDoc no_query;
  EXPECT_TRUE(BuildExpressionButtonMenu(no_query).empty());
}

TEST_F(DialogChecksTest, FieldCommandsReplaceTheWholeExpressionAndGiveTheType) {
  CDimensionLevelDlg level(&doc_, city_, store_);
  level.m_expression = u"old";
  // Amount is visible in this test and takes 34000, so 34001 is Day.
  EXPECT_TRUE(level.OnCommand(34001));  // Day
  EXPECT_EQ(level.m_expression, Ref(day_));
  // The type follows from the field's own date type; nobody set it in the dialog.
  EXPECT_EQ(level.m_valueType, u"Date");
  // The id lies in the range for fields, so the command counts as handled although no field has
  // it, and the expression stays.
  EXPECT_TRUE(level.OnCommand(34099));  // past the last field: nothing
  EXPECT_EQ(level.m_expression, Ref(day_));
  // An id that is not one of the dialog's commands is reported as not handled.
  EXPECT_FALSE(level.OnCommand(36001));
}

TEST_F(DialogChecksTest, SnippetsReplaceTheSelection) {
  ASSERT_EQ(CAdvancedExpressionDlg::GetSnippets().size(), 32u);
  for (const auto& snippet : CAdvancedExpressionDlg::GetSnippets()) {
    SCOPED_TRACE(snippet.id);
    // A new editor for each snippet, so that the text and the selection start the same.
    CAdvancedExpressionDlg editor(&doc_);
    editor.m_expression = u"abXXcd";
    // Selects the "XX" between positions 2 and 4; the snippet must take its place and leave "ab"
    // and "cd" alone.
    editor.GetOwnEdit().SetSel(2, 4);
    ASSERT_TRUE(editor.OnCommand(snippet.id));
    EXPECT_EQ(editor.m_expression, u"ab" + CString(snippet.text) + u"cd");
  }
  CAdvancedExpressionDlg editor(&doc_);
  editor.m_expression = u"x";
  // An empty selection is just a caret, here behind the "x", so the command inserts. The level
  // dialog differs: there a field replaces the whole expression.
  editor.GetOwnEdit().SetSel(1, 1);
  editor.OnCommand(34002);  // Gender, at the caret
  EXPECT_EQ(editor.m_expression, u"x" + Ref(gender_));
  // Replacing an empty selection with an empty text changes nothing.
  editor.OnCommand(35000);  // past the last field: an empty text
  EXPECT_EQ(editor.m_expression, u"x" + Ref(gender_));

  const CPopupMenu menu = editor.BuildInsertMenu();
  ASSERT_EQ(menu.size(), 9u);  // six snippet groups, a separator, two tables
  EXPECT_EQ(menu[2].children[3].text, u"Concatenation &");
  EXPECT_TRUE(menu[6].IsSeparator());
  CTarnwickDoc no_query;
  // Without a query the snippet groups are missing too, not only the tables.
  EXPECT_TRUE(CAdvancedExpressionDlg(&no_query).BuildInsertMenu().empty());
}

TEST_F(DialogChecksTest, AdvancedEditorAsksTheValueTypeAlways) {
  CAdvancedExpressionDlg editor(&doc_);
  editor.m_valueType = u"Text";
  // Queued before OnOK because the type dialog opens and is answered inside that call.
  Runner().QueueAnswer(IDCANCEL);
  EXPECT_FALSE(editor.OnOK());  // empty passes the check, a cancelled type keeps it open
  EXPECT_EQ(Runner().GetShownDialogs(), std::vector<UINT>{CValueTypeDlg::IDD});
  // The function runs on the nested dialog before its answer counts; entry 1 of its list is
  // "Numeric".
  Runner().QueueAnswer(IDOK, [](CDialogLogic& logic) { static_cast<CValueTypeDlg&>(logic).m_selected = 1; });
  EXPECT_TRUE(editor.OnOK());
  EXPECT_EQ(editor.m_valueType, u"Numeric");

  // The second closing bracket has no partner. It is character 19 of the second line, so the caret
  // is 11 for the first line with its CR and LF, plus 18. Unlike the measure dialog's message,
  // this one names the line as well.
  editor.m_expression = u"value = 1\r\nvalue = Left(1, 2))";
  EXPECT_FALSE(editor.OnOK());
  const auto messages = TakeMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(BeginsWith(messages[0], u"Line 2, Column 19\n")) << messages[0].ToUtf8();
  EXPECT_EQ(editor.GetOwnEdit().GetSelStart(), 11 + 18);
  // The list of shown dialogs keeps growing, and the two are the cancelled and the accepted one
  // from above.
  EXPECT_EQ(Runner().GetShownDialogs().size(), 2u);  // no type asked after a syntax error
}

TEST(ValueTypeDlgTest, PreselectsByTheBeginningIgnoringCase) {
  // The given text need only be the beginning of a type name, so "Te" selects Text. Empty and
  // unknown texts select nothing, and OK then yields an empty type.
  const std::pair<CString, CString> rows[] = {
      {u"numeric", u"Numeric"}, {u"DATE", u"Date"}, {u"Te", u"Text"}, {u"", u""}, {u"Money", u""}};
  for (const auto& [given, yielded] : rows) {
    SCOPED_TRACE(given.ToUtf8());
    CValueTypeDlg dialog;
    dialog.m_valueType = given;
    // Must follow the assignment, since the preselection is made from m_valueType here.
    dialog.OnInitDialog();
    EXPECT_TRUE(dialog.OnOK());
    EXPECT_EQ(dialog.m_valueType, yielded);
  }
  CLevelProperty property;
  // Names are matched without regard to case; an empty and an unknown name both give 3.
  const std::pair<CString, int> stored[] = {{u"Numeric", 2}, {u"date", 1}, {u"", 3}, {u"Money", 3}};
  for (const auto& [name, code] : stored) {
    property.SetValueTypeName(name);
    EXPECT_EQ(property.m_nValueType, code);
  }
}

TEST(NumberFormatTest, ReadAndWrite) {
  struct Row {
    CString format;
    CString digits;
    int separator;
  };
  // A format reads as "#!#", the digits, "#" and a letter, where "y" turns the separator on.
  // "#!#5#" has no letter and gives 0. Without the prefix or the closing "#", as in "x!#4#n" and
  // "#!#3", the values set before the call remain. The digits are taken as text, so "ab" passes.
  const Row rows[] = {{u"#!#0#n", u"0", 0}, {u"", u"2", 1}, {u"#!#3", u"2", 1}, {u"#!#ab#y", u"ab", 1},
                      {u"#!#", u"2", 1},    {u"x!#4#n", u"2", 1}, {u"#!#5#", u"5", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format.ToUtf8());
    // The starting values differ from most rows' formats, which shows whether the call changed
    // them.
    CString digits = u"2";
    int separator = 1;
    ReadNumberFormat(row.format, digits, separator);
    EXPECT_EQ(digits, row.digits);
    EXPECT_EQ(separator, row.separator);
  }
  EXPECT_EQ(WriteNumberFormat(u"0", 0), u"#!#0#n");
  EXPECT_EQ(WriteNumberFormat(u"ab", 1), u"#!#ab#y");
}

}  // namespace

/*
 * Helps write a script expression by inserting ready-made pieces, then checks it. BuildInsertMenu
 * hands out command ids, and OnCommand maps an id back to a snippet or field and inserts its text
 * through m_pEdit, which is the window's control or the dialog's own text. Each insertion copies
 * the edit's text back to m_expression. OnOK checks m_expression and goes on to the value type
 * dialog.
 */
#include "designer/shell/AdvancedExpressionDlg.h"

#include "designer/shell/DialogChecks.h"
#include "designer/shell/FieldMenu.h"
#include "designer/shell/ValueTypeDlg.h"

namespace {

constexpr const char16_t* kStatements = u"Statements";
constexpr const char16_t* kDates = u"Date Functions";
constexpr const char16_t* kStrings = u"String Functions";
constexpr const char16_t* kMath = u"Math Functions";
constexpr const char16_t* kArithmetic = u"Arithmetic operators";
constexpr const char16_t* kComparison = u"Comparison operators";

}  // namespace

const std::vector<CAdvancedExpressionDlg::Snippet>& CAdvancedExpressionDlg::GetSnippets() {
  // Keep the rows of a group together: BuildInsertMenu starts a new submenu whenever the group
  // differs from the last one, so a stray row would give a second submenu of the same name. Ids
  // must be unique and outside the field command range, which OnCommand tests first. Placeholders
  // in angle brackets are inserted as they stand, for the user to replace. For a date in May,
  // DatePart with q gives 2, so the quarter name snippet yields Q2.
  static const std::vector<Snippet> snippets{
      {32912, kStatements, u"If Then Else", u"If <expression> Then\r\n  value = <data>\r\nElse\r\n  value= <data>\r\nEnd If\r\n"},
      {32914, kStatements, u"If Then ElseIf",
       u"If <expression> Then\r\n  value = <data>\r\nElseIf <expression> Then\r\n  value= <data>\r\nEnd If\r\n"},
      {32951, kStatements, u"If Then ElseIf ElseIf",
       u"If <expression> Then\r\n  value = <data>\r\nElseIf <expression> Then\r\n  value= <data>\r\nElseIf <expression> "
       u"Then\r\n  value= <data>\r\nEnd If\r\n"},
      {32916, kDates, u"Year", u"Year( <datefield> ) "},
      {32924, kDates, u"Quarter (1-4)", u"DatePart( \"q\", <datefield> ) "},
      {32964, kDates, u"Quarter name (Q1-Q4)", u"\"Q\" & DatePart( \"q\", <datefield> ) "},
      {32917, kDates, u"Month (1-12)", u"Month( <datefield> ) "},
      {32965, kDates, u"Month name", u"Monthname ( Month( <datefield> ) )"},
      {32922, kDates, u"Week of year", u"DatePart( \"ww\", <datefield> ) "},
      {32923, kDates, u"Weekday (1-7)", u"Weekday( <datefield> ) "},
      {32966, kDates, u"Weekday name", u"WeekdayName ( Weekday( <datefield> ) )"},
      {32918, kDates, u"Day", u"Day( <datefield> ) "},
      {32925, kDates, u"Hour", u"Hour( <datefield> ) "},
      {32926, kDates, u"Minute", u"Minute( <datefield> ) "},
      {32927, kDates, u"Second", u"Second( <datefield> ) "},
      {32929, kStrings, u"Left", u"Left( <field> , numberOfCharacters ) "},
      {32930, kStrings, u"Mid", u"Mid( <field>, start, numberOfCharacters ) "},
      {32931, kStrings, u"Right", u"Right( <field> , numberOfCharacters ) "},
      {32933, kStrings, u"Concatenation &", u" & "},
      {32944, kMath, u"Cos", u"Cos( <field> ) "},
      {32945, kMath, u"Sin", u"Sin ( <field> ) "},
      {32946, kMath, u"Tan", u"Tan( <field> ) "},
      {32947, kMath, u"Log", u"Log( <field> ) "},
      {32936, kArithmetic, u"* ", u" * "},
      {32938, kArithmetic, u"+ ", u" + "},
      {32940, kArithmetic, u"/ ", u" / "},
      {32942, kArithmetic, u"- ", u" - "},
      {32955, kComparison, u">", u" > "},
      {32957, kComparison, u"<", u" < "},
      {32959, kComparison, u"=", u" = "},
      {32963, kComparison, u">=", u" >= "},
      {32962, kComparison, u"<=", u" <= "},
  };
  return snippets;
}

CAdvancedExpressionDlg::CAdvancedExpressionDlg(CTarnwickDoc* doc) : CDialogLogic(IDD), m_pDoc(doc) {
  m_strCaption = u"Advanced expression";
}

CPopupMenu CAdvancedExpressionDlg::BuildInsertMenu() const {
  const CQuery* query = m_pDoc->GetCurrentQuery();
  if (!query) return {};
  CPopupMenu menu;
  for (const Snippet& snippet : GetSnippets()) {
    // The first row opens Statements, the next two join it, and Year opens Date Functions.
    if (menu.empty() || menu.back().text != snippet.group) menu.push_back(MenuSubmenu(snippet.group, {}));
    menu.back().children.push_back(MenuCommand(snippet.id, snippet.item));
  }
  menu.push_back(MenuSeparator());
  // OnCommand must use the same tables and filter, or an id could lead to another field.
  for (auto& submenu : BuildFieldMenu(QueryTables(query), FieldMenuFilter::kVisible)) menu.push_back(std::move(submenu));
  return menu;
}

bool CAdvancedExpressionDlg::OnCommand(UINT id) {
  if (IsFieldMenuCommand(id)) {
    const CField* field = FindFieldMenuField(QueryTables(m_pDoc->GetCurrentQuery()), FieldMenuFilter::kVisible, id);
    Insert(field ? FieldReferenceText(*field) : CString());
    return true;
  }
  for (const Snippet& snippet : GetSnippets()) {
    if (snippet.id != id) continue;
    Insert(snippet.text);
    return true;
  }
  return false;
}

void CAdvancedExpressionDlg::Insert(const CString& text) {
  // ReplaceSel changes the control, not necessarily m_expression, so the whole text is read back;
  // OnOK would otherwise check the old text.
  m_pEdit->ReplaceSel(text);
  m_expression = m_pEdit->GetText();
}

bool CAdvancedExpressionDlg::OnOK() {
  // A syntax error ends here, before the value type is asked for.
  if (!CheckSyntaxAt(*m_pDoc, m_expression, *m_pEdit, u"Line [[ln]], Column [[col]]\n")) return false;
  CValueTypeDlg value_type;
  value_type.m_valueType = m_valueType;
  // Cancelling the type dialog refuses the OK as well and keeps the earlier m_valueType.
  if (RunModal(value_type) != IDOK) return false;
  m_valueType = value_type.m_valueType;
  return true;
}

// The delimited page on real files: columns, names, header line, qualifier and the name check.
#include "designer/textfiles/tests/textfiles_test_support.h"

namespace {

using Names = std::vector<CString>;

// Runs each test on one real file opened in a new wizard. Open comes first, because Row and
// SheetNames dereference wizard_, which is null until then.
class DelimitedPage : public ::testing::Test {
 protected:
  // Another call replaces the wizard, so a page reference from an earlier call must not be used
  // afterwards.
  CTextFilePageDelimited& Open(const std::string& bytes) {
    path_ = folder_.File("data.txt");
    WriteBytes(path_, bytes);
    wizard_ = std::make_unique<NewSheet>(std::initializer_list<CString>{path_});
    return wizard_->Delimited();
  }
  std::vector<CString> Row(int row) const {
    std::vector<CString> cells;
    const auto& list = wizard_->sheet.m_pageDelimited.m_list;
    for (int column = 0; column < list.GetColumnCount(); ++column) cells.push_back(list.GetCellText(row, column));
    return cells;
  }
  Names SheetNames() const { return {wizard_->sheet.m_names.begin(), wizard_->sheet.m_names.end()}; }

  // Declared before wizard_, so the wizard is destroyed first and the folder outlives it.
  TempFolder folder_;
  CString path_;
  std::unique_ptr<NewSheet> wizard_;
};

TEST_F(DelimitedPage, HeaderBoxNamesColumnsAndLeavesTheFirstLineOut) {
  auto& page = Open("Region;Amount;\r\nNorth;10\r\nSouth;20\r\n");
  // The closing semicolon of each line leaves an empty third piece, which must not become a
  // column.
  EXPECT_EQ(Titles(page.m_list), (Names{u"Field1", u"Field2"}));
  EXPECT_EQ(page.m_list.GetRowCount(), 3);
  EXPECT_EQ(Row(0), (Names{u"Region", u"Amount"}));
  page.OnHeaderClicked(true);
  EXPECT_EQ(Titles(page.m_list), (Names{u"Region", u"Amount"}));
  EXPECT_EQ(Row(0), (Names{u"North", u"10"}));
  EXPECT_EQ(page.m_list.GetRowCount(), 2);
  // Unchecking keeps the names; the first line is a row again.
  page.OnHeaderClicked(false);
  EXPECT_EQ(Titles(page.m_list), (Names{u"Region", u"Amount"}));
  EXPECT_EQ(page.m_list.GetRowCount(), 3);
  EXPECT_EQ(page.m_list.m_nSelColumn, 0);
  EXPECT_EQ(page.m_strName, u"Region");
}

TEST_F(DelimitedPage, LeadingTabIsTrimmedAndExtraFieldsDropped) {
  auto& page = Open("\tA\tB\n1\t2\t3\n4\t5\t6\t7\n");
  EXPECT_EQ(wizard_->sheet.m_chDelimiter, u';');  // the header has one tab fewer
  page.OnDelimiterOption(CTextFilePageDelimited::kTab);
  // Without its leading tab the header is A and B, two columns; the third and fourth values of the
  // longer lines have no column to go to.
  EXPECT_EQ(page.m_list.GetColumnCount(), 2);
  EXPECT_EQ(Row(1), (Names{u"1", u"2"}));
  EXPECT_EQ(Row(2), (Names{u"4", u"5"}));
}

TEST_F(DelimitedPage, NamesSurviveADelimiterChangeAndFinishKeepsTheShownColumns) {
  auto& page = Open("a;b;c;d;e,x\n1;2;3;4;5,6\n");
  page.OnHeaderClicked(true);
  EXPECT_EQ(Titles(page.m_list), (Names{u"a", u"b", u"c", u"d", u"e,x"}));
  page.OnDelimiterOption(CTextFilePageDelimited::kComma);
  // Split at the comma, the header is "a;b;c;d;e" and "x", yet the two columns show the first two
  // names kept from the semicolon split.
  EXPECT_EQ(Titles(page.m_list), (Names{u"a", u"b"}));
  EXPECT_EQ(SheetNames(), (Names{u"a", u"b", u"c", u"d", u"e,x"}));
  CTable table;
  wizard_->sheet.FillTable(&table, nullptr);
  // The sheet still holds five names, but the table gets only as many fields as the last refresh
  // made columns, here two.
  EXPECT_EQ(table.m_arrFields.GetSize(), 2);
  EXPECT_EQ(table.m_strFieldDelimiter, u",");
}

TEST_F(DelimitedPage, OtherDelimiterAndItsEmptyEdit) {
  auto& page = Open("a/b/c\n1/2/3\n");
  page.OnDelimiterOption(CTextFilePageDelimited::kOther);
  // With nothing typed for Other the semicolon stands in, and as the file has none, each line is a
  // single column.
  EXPECT_EQ(page.CurrentDelimiter(), u';');
  EXPECT_EQ(page.m_list.GetColumnCount(), 1);
  page.OnOtherChanged(u"/");
  EXPECT_EQ(page.m_list.GetColumnCount(), 3);
  EXPECT_EQ(wizard_->sheet.m_chDelimiter, u'/');
  page.OnOtherChanged(u"");
  EXPECT_EQ(wizard_->sheet.m_chDelimiter, u';');
}

TEST_F(DelimitedPage, QualifiedValuesSplitAsTheTextProviderReadsThem) {
  auto& page = Open("\"City;State\";Sales\n\"Paris;TX\";\"1\"\"5\"\n\"Lyon\";3\n");
  page.OnQualifierChosen(u"\"");
  page.OnHeaderClicked(true);
  EXPECT_EQ(Titles(page.m_list), (Names{u"City;State", u"Sales"}));
  // The doubled qualifier in "1""5" becomes one and the outer pair is removed, leaving 1"5.
  EXPECT_EQ(Row(0), (Names{u"Paris;TX", u"1\"5"}));
  EXPECT_EQ(Row(1), (Names{u"Lyon", u"3"}));
  page.OnQualifierChosen(u"{none}");
  EXPECT_EQ(page.m_strQualifier, u"");
  // The header box is still checked, so row 1 is the file's third line; with no qualifier its
  // quotes are ordinary text.
  EXPECT_EQ(page.m_list.GetCellText(1, 0), u"\"Lyon\"");
}

TEST_F(DelimitedPage, FinishRefusesPunctuationInNames) {
  auto& page = Open("Order-Date;Order Date;Zoë\n1;2;3\n");
  page.OnHeaderClicked(true);
  // Drops earlier messages, so the list compared below holds only what OnOK reports.
  ClearMessages();
  EXPECT_FALSE(wizard_->sheet.OnOK());
  EXPECT_EQ(Messages(), Names{u"This Field Name contains an invalid character : '-'"});
  // The refused name's column is left selected, so the OnNameChanged call below edits that name.
  EXPECT_EQ(page.m_list.m_nSelColumn, 0);
  EXPECT_EQ(page.m_strName, u"Order-Date");
  page.OnNameChanged(u"Order Day");
  EXPECT_EQ(SheetNames().front(), u"Order Day");
  EXPECT_TRUE(wizard_->sheet.OnOK());
  EXPECT_EQ(wizard_->sheet.GetResult(), ID_WIZFINISH);
}

// A result of 0 means the name is accepted. Spaces and letters beyond ASCII pass, while even an
// underscore is refused; a/b-c reports the slash, the first of its two bad characters.
TEST(FieldNames, PunctuationTable) {
  const std::pair<const char16_t*, char16_t> rows[] = {
      {u"Order Date", 0}, {u"Zoë", 0}, {u"東京", 0}, {u"a1", 0},  {u"a.b", u'.'}, {u"x{y", u'{'},
      {u"a@b", u'@'},     {u"a_b", u'_'}, {u"~", u'~'}, {u"a/b-c", u'/'}};
  for (const auto& [name, bad] : rows) {
    SCOPED_TRACE(CString(name).ToUtf8());
    EXPECT_EQ(FindInvalidNameCharacter(name), bad);
  }
}

}  // namespace

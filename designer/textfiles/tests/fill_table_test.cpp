// What the wizard writes into a table, new or edited, and the fixed-width breaks.
#include "designer/textfiles/tests/textfiles_test_support.h"

namespace {

TEST(FillTable, NewTableFromTheDelimitedPage) {
  struct Row {
    std::vector<CString> files;
    const char16_t* encoding;
    const char16_t* charset;
    const char16_t* source_name;
  };
  const Row rows[] = {{{u"/data/sales.csv"}, u"ANSI", u"ANSI", u"sales.csv"},
                      {{u"/data/sales.csv"}, u"Unicode", u"Unicode", u"sales.csv"},
                      {{u"/data/sales.csv"}, u"UTF-8", u"65001", u"sales.csv"},
                      {{u"/data/sales.csv"}, u"Unicode big endian", u"1201", u"sales.csv"},
                      {{u"/data/a.csv", u"/data/b.csv"}, u"ANSI", u"ANSI", u""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(CString(row.encoding).ToUtf8());
    CTextFileSheet sheet(true);
    for (const CString& file : row.files) sheet.AddFile(file);
    sheet.m_strEncoding = row.encoding;
    sheet.m_pageFirst.m_strTableName = u"sales";
    sheet.m_chDelimiter = u',';
    sheet.m_bHeader = 1;
    sheet.m_pageDelimited.m_strQualifier = u"\"";
    for (const char16_t* name : {u"a", u"b", u"c", u"d"}) sheet.AppendColumn(name);
    for (int type_idx = 0; type_idx < 4; ++type_idx) sheet.m_types[type_idx] = type_idx;
    sheet.m_formats[0] = u"YYYY-MM-DD";
    CTable table;
    table.m_strSourceName = u"before";
    sheet.FillTable(&table, nullptr);
    EXPECT_EQ(table.m_nSourceKind, kSourceTextFiles);
    EXPECT_EQ(table.m_nTextFormat, 1);
    EXPECT_EQ(table.m_strConnectionString,
              u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"\"\" + ###PATH### + \"\"\";Extended Properties=text;");
    EXPECT_EQ(table.m_strCharacterSet, row.charset);
    EXPECT_EQ(table.m_strSourceName, row.source_name);
    EXPECT_EQ(table.m_strDisplayName, u"sales");
    EXPECT_EQ(table.m_strFieldDelimiter, u",");
    EXPECT_EQ(table.m_strTextDelimiter, u"\"");
    EXPECT_EQ(table.m_strDotText, u".");
    EXPECT_EQ(table.m_nColumnNamesInFirstLine, 1);
    EXPECT_EQ(table.m_arrSourceFiles.GetSize(), static_cast<int>(row.files.size()));
    ASSERT_EQ(table.m_arrFields.GetSize(), 4);
    const int types[] = {7, 5, 3, 200};
    for (int field_idx = 0; field_idx < 4; ++field_idx) EXPECT_EQ(table.m_arrFields[field_idx]->m_nDataType, types[field_idx]);
    EXPECT_EQ(table.m_arrFields[0]->m_strDateFormat, u"YYYY-MM-DD");
  }
}

TEST(FillTable, TypeIndexesAndTheirFallbacks) {
  const std::pair<int, int> of_type[] = {{7, 0}, {5, 1}, {3, 2}, {200, 3}, {11, 3}, {0, 3}, {202, 3}};
  for (const auto& [type, index] : of_type) EXPECT_EQ(CTextFileSheet::TypeIndexOf(type), index) << type;
  const std::pair<int, int> of_index[] = {{0, 7}, {1, 5}, {2, 3}, {3, 200}, {-1, 200}, {4, 200}};
  for (const auto& [index, type] : of_index) EXPECT_EQ(CTextFileSheet::TypeOfIndex(index), type) << index;
}

// A query with a text table Sales (Store, Amount, a transformed field on Amount) joined to
// a table Stores, with filters on both Sales fields.
struct EditedTable {
  EditedTable() {
    doc.AddDefaultQuery();
    query = doc.GetCurrentQuery();
    auto sales_table = std::make_unique<CTable>();
    sales_table->m_strDisplayName = u"Sales";
    sales_table->m_nSourceKind = kSourceTextFiles;
    sales_table->m_nTextFormat = 1;
    sales_table->m_strFieldDelimiter = u"||";
    sales_table->m_strCharacterSet = u"65001";
    sales_table->m_strTextDelimiter = u"'";
    sales_table->m_arrSourceFiles.Add(u"/data/sales.csv");
    sales_table->m_pQuery = query;
    sales = sales_table.get();
    query->AddTable(std::move(sales_table));
    store = sales->m_arrFields[sales->AddField(std::make_unique<CField>(u"Store", 3, CString(), sales))];
    store->m_nHidden = 1;
    amount = sales->m_arrFields[sales->AddField(std::make_unique<CField>(u"Amount", 5, CString(), sales))];
    auto bands = std::make_unique<CField>(u"Bands", 200, CString(), sales);
    bands->m_nKind = kFieldTransformed;
    bands->m_strSourceFieldName = u"Amount";
    transformed = sales->m_arrFields[sales->AddField(std::move(bands))];
    auto stores_table = std::make_unique<CTable>();
    stores_table->m_strDisplayName = u"Stores";
    stores = stores_table.get();
    query->AddTable(std::move(stores_table));
    store_id = stores->m_arrFields[stores->AddField(std::make_unique<CField>(u"Id", 3, CString(), stores))];
    query->AddRelation(std::make_unique<CRelation>(store, store_id));
    query->AddRelation(std::make_unique<CRelation>(amount, store_id));
    query->AddRelation(std::make_unique<CRelation>(transformed, store_id));
    for (CField* field : {store, amount, transformed}) {
      auto criterion = std::make_unique<CCriteria>();
      criterion->m_pField = field;
      criterion->m_nGroup = 1;
      query->m_criterias.Add(std::move(criterion));
    }
  }

  CTarnwickDoc doc;
  CQuery* query = nullptr;
  CTable* sales = nullptr;
  CTable* stores = nullptr;
  CField* store = nullptr;
  CField* amount = nullptr;
  CField* transformed = nullptr;
  CField* store_id = nullptr;
};

TEST(FillTable, EditingKeepsRelationsOfKeptNamesAndTransformedFields) {
  EditedTable edited;
  CTextFileSheet sheet(false);
  sheet.LoadFromTable(*edited.sales);
  EXPECT_EQ(sheet.m_chDelimiter, u';');  // "||" is not one character
  EXPECT_EQ(sheet.m_strEncoding, u"UTF-8");
  EXPECT_EQ(sheet.m_pageDelimited.m_strQualifier, u"'");
  ASSERT_EQ(sheet.m_names.GetSize(), 2);  // the transformed field is no column
  sheet.m_names[0] = u"STORE";            // letter case only
  sheet.m_names[1] = u"Value";            // a new name
  sheet.FillTable(edited.sales, edited.query);

  const auto& fields = edited.sales->m_arrFields;
  ASSERT_EQ(fields.GetSize(), 3);
  EXPECT_EQ(fields[0]->m_strName, u"STORE");
  EXPECT_EQ(fields[0]->m_nHidden, 1);
  EXPECT_EQ(fields[1]->m_strName, u"Value");
  EXPECT_EQ(fields[1]->m_nHidden, 0);
  EXPECT_EQ(fields[2], edited.transformed);
  EXPECT_EQ(edited.sales->m_strCharacterSet, u"65001");
  EXPECT_EQ(edited.sales->m_strTextDelimiter, u"'");
  // The relation on Store follows the new field, the one on Amount is gone.
  ASSERT_EQ(edited.query->m_arrRelations.GetSize(), 2);
  EXPECT_EQ(edited.query->m_arrRelations[0]->m_pFirstField, fields[0]);
  EXPECT_EQ(edited.query->m_arrRelations[1]->m_pFirstField, edited.transformed);
  ASSERT_EQ(edited.query->m_criterias.GetSize(), 2);
  EXPECT_EQ(edited.query->m_criterias[0]->m_pField, fields[0]);
  EXPECT_EQ(edited.query->m_criterias[1]->m_pField, edited.transformed);
}

TEST(FillTable, FixedWidthBreaksGiveTheFieldWidths) {
  CFixedColumnBreaks breaks;
  breaks.Toggle(20);
  breaks.Toggle(8);
  EXPECT_EQ(breaks.Positions(), (std::vector<int>{8, 20}));
  breaks.Toggle(14);
  breaks.Toggle(14);  // twice at one boundary removes it again
  breaks.Toggle(0);
  EXPECT_EQ(breaks.Positions(), (std::vector<int>{8, 20}));
  CTextFileSheet sheet(true);
  sheet.m_nFormat = 2;
  sheet.m_pageFixed.m_breaks = breaks;
  sheet.m_pageFields.Fill();  // no file: the columns come from the breaks
  EXPECT_EQ(sheet.m_names.GetSize(), 3);
  CTable table;
  sheet.FillTable(&table, nullptr);
  ASSERT_EQ(table.m_arrFields.GetSize(), 3);
  EXPECT_EQ(table.m_arrFields[0]->m_nWidth, 8);
  EXPECT_EQ(table.m_arrFields[1]->m_nWidth, 12);
  EXPECT_EQ(table.m_arrFields[2]->m_nWidth, -1);
  EXPECT_EQ(table.m_nTextFormat, 2);
  // And back: an edited fixed-width table starts from the running sums of its widths.
  CTextFileSheet edit(false);
  edit.LoadFromTable(table);
  EXPECT_EQ(edit.m_pageFixed.m_breaks.Positions(), (std::vector<int>{8, 20}));
}

// Next, Next, Finish on a fixed-width table: its header line stays a header. A header ticked on
// the delimited page of a new table does not carry over to the fixed-width pages.
TEST(FixedWidth, ReeditKeepsTheHeaderLine) {
  TempFolder folder;
  WriteBytes(folder.File("fixed.txt"), "IDNAME\n01Ann \n02Bo  \n");
  for (const int stored : {1, 0}) {
    SCOPED_TRACE(stored);
    CTable table;
    table.m_nSourceKind = kSourceTextFiles;
    table.m_nTextFormat = 2;
    table.m_nColumnNamesInFirstLine = stored;
    table.m_arrSourceFiles.Add(folder.File("fixed.txt"));
    AddField(table, u"ID")->m_nWidth = 2;
    AddField(table, u"NAME")->m_nWidth = -1;
    CTextFileSheet edit(false);
    edit.LoadFromTable(table);
    edit.OnInitDialog();
    edit.m_pageFixed.Fill();
    edit.m_pageFields.Fill();
    EXPECT_EQ(edit.m_pageFields.m_list.GetCellText(0, 0), stored ? u"01" : u"ID");
    edit.FillTable(&table, nullptr);
    EXPECT_EQ(table.m_nColumnNamesInFirstLine, stored);
  }
  CTextFileSheet fresh(true);
  fresh.AddFile(folder.File("fixed.txt"));
  fresh.m_bHeader = 1;
  fresh.m_nFormat = 2;
  fresh.m_pageFixed.m_breaks.Toggle(2);
  fresh.m_pageFields.Fill();
  EXPECT_EQ(fresh.m_bHeader, 0);
}

TEST(FixedWidth, ClickArithmeticAndTheFieldPage) {
  const int rows[][4] = {{0, 0, 8, 0}, {3, 0, 8, 0}, {4, 0, 8, 1}, {12, 0, 8, 2}, {12, 80, 8, 12}, {5, 0, 0, 0}};
  for (const auto& row : rows) {
    EXPECT_EQ(CFixedColumnBreaks::PositionFromClick(row[0], row[1], row[2]), row[3]) << row[0] << "," << row[1];
  }
  TempFolder folder;
  WriteBytes(folder.File("fixed.txt"), "ABCDEFGHIJ\nAB\n\nKLMNOPQRSTUVW\n");
  CTextFileSheet sheet(true);
  sheet.AddFile(folder.File("fixed.txt"));
  sheet.OnInitDialog();  // the first page sets the character set of the previews
  sheet.m_pageFixed.m_breaks.Toggle(4);
  sheet.m_pageFixed.Fill();
  EXPECT_EQ(sheet.m_pageFixed.m_lines.size(), 3u);  // the empty line is left out
  EXPECT_EQ(sheet.m_pageFixed.m_nMaxLineChars, 13);
  auto& fields = sheet.m_pageFields;
  fields.Fill();
  EXPECT_EQ(fields.m_list.m_titles, (std::vector<CString>{u"Field1", u"Field2"}));
  EXPECT_EQ(fields.m_list.GetCellText(0, 1), u"EFGHIJ");
  EXPECT_EQ(fields.m_list.GetCellText(1, 0), u"AB");
  EXPECT_EQ(fields.m_list.GetCellText(1, 1), u"");  // the line ends before the break
  EXPECT_EQ(fields.m_nType, 3);
  EXPECT_FALSE(fields.IsFormatEnabled());
  fields.OnTypeChanged(0);
  EXPECT_TRUE(fields.IsFormatEnabled());
  fields.OnFormatChanged(u"DD-MMM-YY");
  fields.OnTypeChanged(1);
  EXPECT_FALSE(fields.IsFormatEnabled());
  EXPECT_EQ(sheet.m_types[0], 1);
  EXPECT_EQ(sheet.m_formats[0], u"DD-MMM-YY");
}

}  // namespace

// The data-source dialogs' logic, driven as their windows drive it, on real SQLite files.
#include "designer/sources/FieldsDlg.h"
#include "designer/sources/FindReplaceTablesDlg.h"
#include "designer/sources/JoinPropertiesDlg.h"
#include "designer/sources/ListOfTablesDlg.h"
#include "designer/sources/QueryDialogs.h"
#include "designer/sources/TableDlg.h"
#include "designer/sources/TableODBCDlg.h"
#include "designer/sources/tests/sources_test_support.h"

namespace {

using pelmaris::core::GetHeadlessModalRunner;
using pelmaris::core::GetHeadlessUiServices;

std::vector<CString> RowTexts(const std::vector<CTableListRow>& rows) {
  std::vector<CString> texts;
  for (const auto& row : rows) texts.push_back(row.type + u":" + row.text);
  return texts;
}

class SqliteDialogs : public ::testing::Test {
 protected:
  // The modal runner and the message list are shared by the whole test process, so an answer or
  // message left by an earlier test would be taken for this one's.
  void SetUp() override {
    GetHeadlessModalRunner().Clear();
    GetHeadlessUiServices().ClearMessages();
    connection_string = SqliteConnectionString(folder.File("shop.db"));
    RunStatements(connection_string, {u"CREATE TABLE orders (id INTEGER, customer INTEGER, amount DOUBLE)",
                                      u"CREATE TABLE Customers (id INTEGER PRIMARY KEY, name TEXT)",
                                      u"CREATE VIEW big AS SELECT * FROM orders WHERE amount > 5"});
  }
  // Drops answers a failed test queued but did not use, before they reach the next test's dialogs.
  void TearDown() override { GetHeadlessModalRunner().Clear(); }

  TempFolder folder;
  CString connection_string;
  SourcesDoc d;
};

// Drives the chooser as a window would: OnInitDialog lists, OnShowOnlyTables lists again after its
// flag changed, and OnOK moves the ticks into m_mapTables.
TEST_F(SqliteDialogs, ChooserListsSortedAndShowOnlyTablesClearsTicks) {
  CTableODBCDlg chooser;
  chooser.m_pConnection = std::make_unique<Connection>();
  chooser.m_pConnection->Open(connection_string);
  chooser.OnInitDialog();
  EXPECT_EQ(RowTexts(chooser.m_rows), (std::vector<CString>{u"TABLE:Customers", u"TABLE:orders"}));
  // This tick on orders has to be gone after the relist; the empty value for orders at the end
  // shows that it did not come back.
  chooser.m_rows[1].checked = true;
  chooser.m_bShowOnlyTables = false;
  chooser.OnShowOnlyTables();
  EXPECT_EQ(RowTexts(chooser.m_rows), (std::vector<CString>{u"TABLE:Customers", u"TABLE:orders", u"VIEW:big"}));
  for (const auto& row : chooser.m_rows) EXPECT_FALSE(row.checked);
  // Row 2 is the view big. Its tick becomes the value 1 in the map, while an unticked name has an
  // empty value; the rows themselves are given up.
  chooser.m_rows[2].checked = true;
  ASSERT_TRUE(chooser.OnOK());
  EXPECT_TRUE(chooser.m_rows.empty());
  EXPECT_EQ(*chooser.m_mapTables.Find(u"big"), u"1");
  EXPECT_EQ(*chooser.m_mapTables.Find(u"orders"), u"");
}

// The map gives each name its type before the dialog opens. Names sort without regard to case,
// since customers comes before Orders although a capital O has the lower character code.
TEST(TableDlgLogic, RowsByTypeThenNameAndTicksBecomeOne) {
  CTableDlg dialog;
  dialog.m_mapTables.SetAt(u"Orders", u"TABLE");
  dialog.m_mapTables.SetAt(u"Sales", u"VIEW");
  dialog.m_mapTables.SetAt(u"customers", u"TABLE");
  dialog.m_mapTables.SetAt(u"a:b", u"LINK");
  dialog.OnInitDialog();
  EXPECT_EQ(RowTexts(dialog.m_rows),
            (std::vector<CString>{u"LINK:a:b", u"TABLE:customers", u"TABLE:Orders", u"VIEW:Sales"}));
  // Row 2 is Orders after sorting. OnOK replaces the types in the map: Orders turns from TABLE to
  // 1 and the unticked Sales from VIEW to an empty string.
  dialog.m_rows[2].checked = true;
  ASSERT_TRUE(dialog.OnOK());
  EXPECT_EQ(*dialog.m_mapTables.Find(u"Orders"), u"1");
  EXPECT_EQ(*dialog.m_mapTables.Find(u"Sales"), u"");
}

TEST(JoinPropertiesLogic, NewRelationPropertiesAndRefusals) {
  SourcesDoc d;
  // Customers is table 0 and Orders table 1 in the query, which is what the index checks below
  // rest on.
  CTable* customers = d.NewTable(u"x", u"Customers");
  CTable* orders = d.NewTable(u"x", u"Orders");
  CField* id = AddField(*customers, u"ID");
  AddField(*customers, u"Secret")->m_nHidden = 1;
  AddField(*orders, u"OrderID");
  CField* customer_id = AddField(*orders, u"CustomerID");
  auto transformed = std::make_unique<CField>(u"Upper", kAdVarChar, CString(), orders);
  transformed->m_nKind = kFieldTransformed;
  orders->AddField(std::move(transformed));

  // Only m_pField is set, so the dialog starts a new relation from CustomerID: table 1, and field
  // 1 because OrderID is field 0.
  CJoinPropertiesDlg fresh(d.query);
  fresh.m_pField = customer_id;
  fresh.OnInitDialog();
  EXPECT_EQ(fresh.m_strCaption, u"New Relationship");
  EXPECT_EQ(fresh.m_nTable, 1);
  EXPECT_EQ(fresh.m_nField, 1);
  EXPECT_EQ(fresh.m_nRelatedTable, 0);
  EXPECT_EQ(fresh.m_arrRelatedFields, std::vector<CField*>{id});          // no hidden field
  EXPECT_EQ(fresh.m_arrFields.size(), 2u);                                // no transformed field
  // Orders is now on both sides. The change handler selects the first related field, and OnOK
  // refuses the pair of equal tables.
  fresh.m_nRelatedTable = 1;
  fresh.OnSelchangeRelatedTable();
  EXPECT_EQ(fresh.m_nRelatedField, 0);
  EXPECT_FALSE(fresh.OnOK());
  EXPECT_EQ(Messages().back(), u"Please select two different tables.");

  CJoinPropertiesDlg properties(d.query);
  properties.m_pField = id;
  properties.m_pRelatedField = customer_id;
  properties.m_nJoinType = 1;
  properties.OnInitDialog();
  EXPECT_EQ(properties.m_strCaption, u"Relationship properties");
  EXPECT_FALSE(properties.IsControlEnabled(1143));
  EXPECT_EQ(properties.m_strLeftText,
            u"Include ALL records from 'Customers' and only those records from 'Orders' where the joined fields are "
            u"equal.");
  EXPECT_TRUE(properties.OnOK());

  CQuery empty(&d.doc, false);
  CJoinPropertiesDlg nothing(&empty);
  nothing.OnInitDialog();
  EXPECT_FALSE(nothing.OnOK());
  EXPECT_EQ(Messages().back(), u"Please select valid columns");
}

TEST(QueryDialogsLogic, NamesAndColumns) {
  CNewQueryDlg name;
  name.m_arrNames.Add(u"Query1");
  name.m_arrNames.Add(u"query2");
  struct Row {
    const char16_t* typed;
    bool accepted;
    const char16_t* message;
  };
  // Query2 collides with query2 because case is ignored; blanks alone count as no name.
  for (const Row& row : {Row{u"Query2", false, u"This name already exists."},
                         Row{u"   ", false, u"Please enter a valid query name."}, Row{u" Sales ", true, u""}}) {
    SCOPED_TRACE(CString(row.typed).ToUtf8());
    GetHeadlessUiServices().ClearMessages();
    name.m_strName = row.typed;
    EXPECT_EQ(name.OnOK(), row.accepted);
    EXPECT_EQ(Messages().empty() ? CString() : Messages()[0], row.message);
  }
  EXPECT_EQ(name.m_strName, u"Sales");

  CShowHideColumnsDlg columns;
  columns.m_arrColumns.Add(u"a");
  columns.m_arrColumns.Add(u"b");
  // A key in m_mapHidden marks a column hidden, whereas m_arrChecked marks it shown, so b starts
  // unticked. Unticking all puts a in the map beside b.
  columns.m_mapHidden.SetAt(u"b", u"hidden");
  columns.OnInitDialog();
  EXPECT_EQ(columns.m_arrChecked, (std::vector<bool>{true, false}));
  columns.OnUncheckAll();
  ASSERT_TRUE(columns.OnOK());
  EXPECT_TRUE(columns.m_mapHidden.Find(u"a") && columns.m_mapHidden.Find(u"b"));
}

TEST_F(SqliteDialogs, TablePropertiesButtons) {
  Connection connection;
  connection.Open(connection_string);
  CString message;
  CTable* orders = d.NewTable(connection_string, u"orders");
  CTable* customers = d.NewTable(connection_string, u"Customers");
  ASSERT_TRUE(d.doc.ReadTableColumns(orders, connection, message));
  ASSERT_TRUE(d.doc.ReadTableColumns(customers, connection, message));
  // Hidden although a relation uses it: the state that Show / Hide has to undo.
  orders->FindFieldByName(u"customer")->m_bUsedInRelation = true;
  orders->FindFieldByName(u"customer")->m_nHidden = 1;
  // Reading the columns and setting up may have marked the document, so the flag is cleared for
  // the later check to prove that Show / Hide sets it.
  d.doc.SetModifiedFlag(false);

  CFieldsDlg dialog(&d.doc);
  dialog.m_pTable = orders;
  dialog.m_arrOtherNames.Add(u"Customers");
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.m_rows.size(), 3u);
  EXPECT_EQ(dialog.m_rows[1].image, CFieldsDlg::kImageHidden);

  // Show / Hide offers id and amount only; the relation's field comes back shown.
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    // The cast to a reference throws when another dialog is shown, so the answer also checks which
    // dialog the button opened.
    auto& columns = dynamic_cast<CShowHideColumnsDlg&>(logic);
    EXPECT_EQ(columns.m_arrColumns.GetSize(), 2);
    columns.m_arrChecked = {true, false};
  });
  dialog.OnShowHide();
  EXPECT_EQ(orders->FindFieldByName(u"customer")->m_nHidden, 0);
  EXPECT_EQ(orders->FindFieldByName(u"amount")->m_nHidden, 1);
  EXPECT_TRUE(d.doc.IsModified());

  // Rename: refused name first, then a trimmed one.
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    // Equals the other name Customers except for case, so it is refused and the runner goes on to
    // the next queued answer.
    dynamic_cast<CRenameTableDlg&>(logic).m_strName = u"customers";
  });
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    dynamic_cast<CRenameTableDlg&>(logic).m_strName = u"  Sales  ";
  });
  dialog.OnRename();
  EXPECT_EQ(orders->m_strDisplayName, u"Sales");
  EXPECT_EQ(dialog.m_strDisplayName, u"Sales");

  // Refresh of a table the source lost: the message, then Change; the display name stays.
  RunStatements(connection_string, {u"ALTER TABLE orders RENAME TO orders_old"});
  // Emptied so that the index into Messages() below counts from this refresh.
  GetHeadlessUiServices().ClearMessages();
  // Accepts the question the refresh asks, which leads to the table list answered next.
  GetHeadlessUiServices().QueueAnswer(IDYES);
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& list = dynamic_cast<CListOfTablesDlg&>(logic);
    list.m_nSelectedRow = FindRowByKey(list.m_rows, u"orders_old");
  });
  dialog.OnRefresh();
  EXPECT_EQ(Messages()[1],
            u"Could not refresh field list. Please make sure that the underlying table exists in the database.");
  EXPECT_EQ(orders->m_strSourceName, u"orders_old");
  EXPECT_EQ(dialog.m_strOriginalTable, u"orders_old");
  EXPECT_EQ(orders->m_strDisplayName, u"Sales");
  // orders_old is the same table under its new name, so its three columns are listed again.
  EXPECT_EQ(dialog.m_rows.size(), 3u);
}

// The name is trimmed in place before the checks, so m_strName holds the trimmed text even after a
// refusal.
TEST(RenameTableDialog, ComparesTheTrimmedName) {
  CStringArray others;
  others.Add(u"Orders");
  const struct {
    const char16_t* typed;
    const char16_t* message;  // empty: accepted
    const char16_t* name;
  } rows[] = {{u" Orders ", u"This table name already exists. Please choose another name.", u"Orders"},
              {u"orders", u"This table name already exists. Please choose another name.", u"orders"},
              {u"   ", u"Please enter a valid table name.", u""},
              {u" Sales\t", u"", u"Sales"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(CString(row.typed).ToUtf8());
    GetHeadlessUiServices().ClearMessages();
    CRenameTableDlg dialog;
    dialog.m_pOtherNames = &others;
    dialog.m_strName = row.typed;
    EXPECT_EQ(dialog.OnOK(), CString(row.message).IsEmpty());
    EXPECT_EQ(Messages(), CString(row.message).IsEmpty() ? std::vector<CString>{} : std::vector<CString>{row.message});
    EXPECT_EQ(dialog.m_strName, row.name);
  }
}

}  // namespace

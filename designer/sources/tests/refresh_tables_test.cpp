// Refresh of table definitions and "Rename tables..." against a real PostgreSQL schema that
// is renamed and altered under the project.
#include "designer/sources/FindReplaceTablesDlg.h"
#include "designer/sources/ListOfTablesDlg.h"
#include "designer/sources/RefreshTableDlg.h"
#include "designer/sources/tests/sources_test_support.h"

namespace {

using pelmaris::core::GetHeadlessModalRunner;
using pelmaris::core::GetHeadlessUiServices;

// The rows are written as the dialog shows them, with a point after the schema. An empty expected
// text means that no row is suggested.
struct Suggested {
  std::vector<CString> rows;
  CString original;
  CString old_prefix;
  CString new_prefix;
  CString expected;
};

class RefreshTables : public ::testing::Test {
 protected:
  // The runner and the UI services are shared by all tests in the process, so an answer or message
  // left by one test would be taken for this one's.
  void SetUp() override {
    GetHeadlessModalRunner().Clear();
    GetHeadlessUiServices().ClearMessages();
  }
  void TearDown() override { GetHeadlessModalRunner().Clear(); }

  // Tables dbo.Orders (display dbo.Orders), dbo.Customers (display Customers) and dbo.Lines
  // (display Mine), with a level of this query and one of another query on Orders.
  void Prepare(PostgresServer& server) {
    connection_string = PostgresConnectionString(server);
    // Both schemas are dropped because one test renames dbo to sales; a sales schema left behind
    // would make that rename or a CREATE SCHEMA fail the next time.
    RunStatements(connection_string, {u"DROP SCHEMA IF EXISTS dbo CASCADE", u"DROP SCHEMA IF EXISTS sales CASCADE",
                                      u"CREATE SCHEMA dbo", u"CREATE TABLE dbo.\"Orders\" (id integer, amount integer)",
                                      u"CREATE TABLE dbo.\"Customers\" (id integer)",
                                      u"CREATE TABLE dbo.\"Lines\" (id integer, order_id integer)"});
    Connection connection;
    connection.Open(connection_string);
    CString message;
    for (const char16_t* source : {u"dbo\nOrders", u"dbo\nCustomers", u"dbo\nLines"}) {
      CTable* table = d.NewTable(connection_string, source);
      // A failed ASSERT leaves Prepare only, and the calling test goes on with the tables read so
      // far.
      ASSERT_TRUE(d.doc.ReadTableColumns(table, connection, message)) << message.ToUtf8();
    }
    // The tables keep the order of the loop: 0 is Orders, 1 is Customers and 2 is Lines. Two now
    // have a display name that differs from the source, while Orders keeps dbo.Orders.
    d.query->m_arrTables[1]->m_strDisplayName = u"Customers";
    d.query->m_arrTables[2]->m_strDisplayName = u"Mine";
    d.doc.FindOrAddRelation(d.query->m_arrTables[0]->FindFieldByName(u"id"),
                            d.query->m_arrTables[2]->FindFieldByName(u"order_id"));
    CQuery* other = AddQuery(d.doc, u"Other");
    CDimension* dimension = AddDimension(d.doc, u"Order");
    // The table is named twice so that a rename which replaces just the first place is noticed.
    // The other query gets an expression of the same wording that must not change.
    level = AddLevel(*dimension, u"Amount", d.query, u"{dbo.Orders}.{amount} + {dbo.Orders}.{amount}");
    level->SetExpression(other->GetIdentifier(), u"{dbo.Orders}.{amount}");
    other_key = other->GetIdentifier();
    // The flag is cleared last, so a later IsModified tells about the tested command and not about
    // this preparation.
    d.doc.SetModifiedFlag(false);
  }

  CString connection_string;
  SourcesDoc d;
  CLevel* level = nullptr;
  CString other_key;
};

TEST(RefreshTableDlgLogic, SuggestionsFromPrefixesAndEndings) {
  const Suggested rows[] = {
      {{u"sales.Orders", u"sales.Customers", u"sales.Lines"}, u"dbo.Orders", u"", u"", u"sales.Orders"},
      {{u"sales.Orders", u"sales.Customers"}, u"dbo.Customers", u"dbo", u"sales", u"sales.Customers"},
      {{u"a.x", u"b.x"}, u"c.x", u"", u"", u""},                 // a shared longest ending: none
      {{u"zzz"}, u"abc", u"", u"", u"zzz"},                      // one row is always suggested
      {{u"shop.Orders", u"sales.Items"}, u"dbo.Orders", u"dbo", u"sales", u"shop.Orders"},  // no sales.Orders
  };
  for (const Suggested& row : rows) {
    SCOPED_TRACE(row.original.ToUtf8());
    CMapStringToString tables;
    for (const CString& name : row.rows) {
      CString key = name;
      // The map's keys have a line break between schema and table, so the first point is exchanged
      // for one; "zzz" has no schema and stays as it is.
      if (const int point = key.Find(u'.'); point >= 0) key.SetAt(point, u'\n');
      tables.SetAt(key, u"TABLE");
    }
    CRefreshTableDlg dialog(&tables, true);
    dialog.m_strOriginalName = row.original;
    dialog.m_strOldPrefix = row.old_prefix;
    dialog.m_strNewPrefix = row.new_prefix;
    // OnInitDialog works out the suggestion from the original name and the prefix pair, so these
    // have to be set before it.
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.m_nSelectedRow < 0 ? CString() : dialog.m_rows[dialog.m_nSelectedRow].text, row.expected);
  }
}

TEST(RefreshTableDlgLogic, OkNeedsARowAndLearnsThePrefixPair) {
  CMapStringToString tables;
  tables.SetAt(u"sales\nOrders", u"TABLE");
  tables.SetAt(u"sales\nX", u"VIEW");
  CRefreshTableDlg dialog(&tables, false);
  dialog.m_strOriginalName = u"dbo.Orders";
  dialog.OnInitDialog();
  // The second constructor argument is false here, which hides the Remove button, control 1148.
  EXPECT_FALSE(dialog.IsControlVisible(1148));
  // OnInitDialog has already suggested a row, so the selection is taken back to reach the refusal.
  dialog.m_nSelectedRow = -1;
  GetHeadlessUiServices().ClearMessages();
  EXPECT_FALSE(dialog.OnOK());
  EXPECT_EQ(Messages(), std::vector<CString>{u"Please select a new table name."});
  dialog.m_nSelectedRow = 0;
  ASSERT_TRUE(dialog.OnOK());
  // The result is the map's key with its line break, not the text shown in the row.
  EXPECT_EQ(dialog.m_strSelectedTable, u"sales\nOrders");
  // Original and choice share the table name Orders and differ before the point, which gives the
  // pair dbo and sales.
  EXPECT_EQ(dialog.m_strOldPrefix, u"dbo");
  EXPECT_EQ(dialog.m_strNewPrefix, u"sales");
}

TEST_F(RefreshTables, SchemaRenamedLearnsThePrefixAndRemovesTheThird) {
  REQUIRE_POSTGRES(server);
  Prepare(*server);
  // The added column makes the re-read of Orders differ from the project, so a warnings dialog
  // follows that table and not Customers.
  RunStatements(connection_string, {u"ALTER SCHEMA dbo RENAME TO sales", u"ALTER TABLE sales.\"Orders\" ADD note text"});
  std::vector<CString> suggestions;
  // The suggestion is recorded and left alone, so OK accepts what the dialog chose.
  auto take_suggestion = [&suggestions](CDialogLogic& logic) {
    auto& dialog = dynamic_cast<CRefreshTableDlg&>(logic);
    suggestions.push_back(dialog.m_nSelectedRow < 0 ? CString() : dialog.m_rows[dialog.m_nSelectedRow].text);
  };
  GetHeadlessModalRunner().QueueAnswer(IDOK, take_suggestion);  // dbo.Orders
  GetHeadlessModalRunner().QueueAnswer(IDOK);                   // its warnings
  GetHeadlessModalRunner().QueueAnswer(IDOK, take_suggestion);  // Customers
  // This Yes goes to the question that follows OnRemove, and it waits in the message boxes' own
  // queue until then.
  GetHeadlessUiServices().QueueAnswer(IDYES);
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {  // Mine: Remove
    dynamic_cast<CRefreshTableDlg&>(logic).OnRemove();
  });
  d.doc.RefreshTableDefinitions();
  EXPECT_EQ(suggestions, (std::vector<CString>{u"sales.Orders", u"sales.Customers"}));
  // 314 is the table chooser and 323 the warnings: Orders opens both, Customers and Mine the
  // chooser alone.
  EXPECT_EQ(GetHeadlessModalRunner().GetShownDialogs(), (std::vector<UINT>{314, 323, 314, 314}));
  ASSERT_EQ(d.query->m_arrTables.GetSize(), 2);
  // Orders had its source name as display name, so the new name shows there too; Customers has a
  // name of its own and keeps it.
  EXPECT_EQ(d.query->m_arrTables[0]->m_strDisplayName, u"sales.Orders");
  EXPECT_EQ(d.query->m_arrTables[0]->m_strSourceName, u"sales\nOrders");
  EXPECT_EQ(d.query->m_arrTables[1]->m_strDisplayName, u"Customers");
  EXPECT_EQ(d.query->m_arrTables[1]->m_strSourceName, u"sales\nCustomers");
  // The relation ended in Lines, so it goes with that table.
  EXPECT_TRUE(d.query->m_arrRelations.IsEmpty());
  // The rename reaches the expression that belongs to this query, in both places, and leaves the
  // one stored under the other query's key.
  EXPECT_EQ(level->GetExpression(d.query), u"{sales.Orders}.{amount} + {sales.Orders}.{amount}");
  EXPECT_EQ(*level->m_mapExpressions.Find(other_key), u"{dbo.Orders}.{amount}");
  EXPECT_NE(d.query->m_arrTables[0]->FindFieldByName(u"note"), nullptr);
  EXPECT_TRUE(d.doc.IsModified());
  EXPECT_TRUE(Messages().size() == 1u) << "only the removal's question";
}

TEST_F(RefreshTables, NothingChangedSaysSoAndCancelKeepsTheTable) {
  REQUIRE_POSTGRES(server);
  Prepare(*server);
  d.doc.RefreshTableDefinitions();
  EXPECT_EQ(Messages(), std::vector<CString>{u"No change detected."});
  EXPECT_FALSE(d.doc.IsModified());
  // The server's name, which linked tables of older projects lack, is recorded.
  for (const auto& table : d.query->m_arrTables) EXPECT_EQ(table->m_strDbmsName, u"PostgreSQL");

  GetHeadlessUiServices().ClearMessages();
  // Now one of the linked tables is missing on the server, so the second refresh opens the
  // chooser.
  RunStatements(connection_string, {u"DROP TABLE dbo.\"Lines\""});
  GetHeadlessModalRunner().QueueAnswer(IDCANCEL);
  d.doc.RefreshTableDefinitions();
  EXPECT_EQ(d.query->m_arrTables.GetSize(), 3);
  EXPECT_EQ(d.query->m_arrTables[2]->m_strSourceName, u"dbo\nLines");
  // After Cancel the table stays linked to its old source, and "No change detected." is not shown
  // either.
  EXPECT_TRUE(Messages().empty());
}

TEST_F(RefreshTables, OriginalTablesReplacedWithAndWithoutTheSource) {
  REQUIRE_POSTGRES(server);
  Prepare(*server);
  // The new schema has no Customers, so that replacement finds no table, and its Orders lacks the
  // amount column, which gives the re-read something to warn about.
  RunStatements(connection_string, {u"CREATE SCHEMA sales", u"CREATE TABLE sales.\"Orders\" (id integer)",
                                    u"CREATE TABLE sales.\"Lines\" (id integer, order_id integer)"});
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& dialog = dynamic_cast<CFindReplaceTablesDlg&>(logic);
    EXPECT_EQ(dialog.m_arrFindItems.GetSize(), 3);
    dialog.m_strFind = u"dbo.";
    dialog.m_strReplace = u"sales.";
    // Without confirmation the replacements run with no question for each table.
    dialog.m_bConfirm = false;
  });
  // sales.Customers does not exist: the chooser without Remove; pick sales.Lines there.
  std::vector<CString> captions;
  GetHeadlessModalRunner().QueueAnswer(IDOK, [&captions](CDialogLogic& logic) {
    auto& dialog = dynamic_cast<CRefreshTableDlg&>(logic);
    captions.push_back(dialog.m_strCaption);
    EXPECT_FALSE(dialog.IsControlVisible(1148));
    // The row is looked up by its key, so the test does not depend on how the rows are sorted.
    dialog.m_nSelectedRow = FindRowByKey(dialog.m_rows, u"sales\nLines");
  });
  GetHeadlessModalRunner().QueueAnswer(IDOK);  // warnings of the re-read columns
  d.doc.OnRenameTables();
  EXPECT_EQ(captions, std::vector<CString>{u"Cannot find sales.Customers"});
  EXPECT_EQ(d.query->m_arrTables[0]->m_strSourceName, u"sales\nOrders");
  EXPECT_EQ(d.query->m_arrTables[1]->m_strSourceName, u"sales\nLines");
  // Two tables of one query may share a source: Customers was pointed at sales.Lines by hand and
  // Lines came there by the replacement.
  EXPECT_EQ(d.query->m_arrTables[2]->m_strSourceName, u"sales\nLines");
  EXPECT_EQ(d.query->m_arrTables[0]->m_strDisplayName, u"dbo.Orders");  // never changed here
  EXPECT_TRUE(d.doc.IsModified());
}

TEST_F(RefreshTables, DisplayNamesReplacedWithConfirmationAndRefusals) {
  REQUIRE_POSTGRES(server);
  Prepare(*server);
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& dialog = dynamic_cast<CFindReplaceTablesDlg&>(logic);
    dialog.m_nLookIn = CFindReplaceTablesDlg::kLookInDisplayName;
    // The runner sets members directly, so the handler for a changed selection has to be called by
    // the test itself.
    dialog.OnSelchangeLookIn();
    dialog.m_strFind = u"dbo.Orders";
    dialog.m_strReplace = u"Customers";
  });
  GetHeadlessUiServices().QueueAnswer(IDYES);  // rename dbo.Orders to Customers: taken, refused
  d.doc.OnRenameTables();
  EXPECT_EQ(d.query->m_arrTables[0]->m_strDisplayName, u"dbo.Orders");
  const auto messages = Messages();
  // The first message is the question before the rename and the second the refusal, so the name is
  // checked after the Yes.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], u"This table name already exists. Please choose another name.");

  GetHeadlessUiServices().ClearMessages();
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& dialog = dynamic_cast<CFindReplaceTablesDlg&>(logic);
    dialog.m_nLookIn = CFindReplaceTablesDlg::kLookInDisplayName;
    // Of the three display names only Mine contains "i", so a question here could come from
    // nothing but the change of letter case.
    dialog.m_strFind = u"i";
    dialog.m_strReplace = u"I";  // "Mine" -> "MIne": letter case only, left alone
  });
  d.doc.OnRenameTables();
  EXPECT_TRUE(Messages().empty());

  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& dialog = dynamic_cast<CFindReplaceTablesDlg&>(logic);
    dialog.m_nLookIn = CFindReplaceTablesDlg::kLookInDisplayName;
    // dbo.Orders and Customers contain a small "o" and Mine does not, so exactly two answers are
    // needed, in the order of the tables.
    dialog.m_strFind = u"o";
    dialog.m_strReplace = u"0";
  });
  GetHeadlessUiServices().QueueAnswer(IDNO);      // dbo.Orders left alone
  GetHeadlessUiServices().QueueAnswer(IDYES);     // Customers -> Cust0mers
  d.doc.OnRenameTables();
  EXPECT_EQ(d.query->m_arrTables[0]->m_strDisplayName, u"dbo.Orders");
  EXPECT_EQ(d.query->m_arrTables[1]->m_strDisplayName, u"Cust0mers");
}

// The whole name is compared: "sales" equals "Sales" when case is ignored and is refused, while
// "Sales2" merely begins with it and is accepted.
TEST(RenameTableDlgLogic, RefusesAnotherTablesNameIgnoringCase) {
  CStringArray others;
  others.Add(u"Sales");
  CRenameTableDlg dialog;
  dialog.m_pOtherNames = &others;
  dialog.m_strName = u"sales";
  GetHeadlessUiServices().ClearMessages();
  EXPECT_FALSE(dialog.OnOK());
  EXPECT_EQ(Messages(), std::vector<CString>{u"This table name already exists. Please choose another name."});
  dialog.m_strName = u"Sales2";
  EXPECT_TRUE(dialog.OnOK());
}

}  // namespace

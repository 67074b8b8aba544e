/*
 * Checks the exact SQL text that BuildQuerySql makes from a model of tables, relations, levels,
 * measures and criteria; no statement is run. Each test builds or alters a small model, asks for
 * the statement and compares it whole, so spacing and column order count too. Only fields used by
 * a level or measure are selected, and the relations decide which tables are joined and how.
 * Building also leaves results in the model: column positions on the fields, and an error text on
 * the document when it refuses.
 */
#include "designer/cube_build/QuerySql.h"

#include <gtest/gtest.h>

#include "designer/cube_build/tests/build_fixtures.h"
#include "platform/core/exceptions.h"
#include "platform/core/ui_services.h"

namespace {

// Orders(Amount, CustomerID) -> Customers(ID, City), the relation listed with Orders first.
struct OrdersProject {
  // City and Amount are in use through the level and the measure. CustomerID and ID serve only the
  // relation, so they appear in join conditions but not among the selected columns.
  OrdersProject() {
    query = AddQuery(doc, u"Query1");
    orders = AddTable(*query, u"Orders");
    amount = AddField(*orders, u"Amount", kAdDouble);
    customer_id = AddField(*orders, u"CustomerID");
    customers = AddTable(*query, u"Customers");
    id = AddField(*customers, u"ID");
    city = AddField(*customers, u"City");
    relation = Relate(*query, customer_id, id, kJoinLeft);
    dimension = AddDimension(doc, u"Customer");
    AddLevel(*dimension, u"City", query, Ref(city));
    AddMeasure(doc, u"Amount", u"Sum", query, Ref(amount));
  }
  // Builds for all dimensions and measures, since no single dimension is passed. Tests may change
  // the model between calls, as each call builds the statement anew.
  CString Sql(bool notation) { return BuildQuerySql(doc, query, notation, true, nullptr); }

  CTarnwickDoc doc;
  CQuery* query;
  CTable* orders;
  CField* amount;
  CField* customer_id;
  CTable* customers;
  CField* id;
  CField* city;
  CRelation* relation;
  CDimension* dimension;
};

// In the old notation the (+) stands on the Customers side, whose columns are null for an order
// without a customer. That keeps every order, just as the LEFT JOIN does.
TEST(QuerySql, TwoTablesInBothNotations) {
  OrdersProject p;
  EXPECT_EQ(p.Sql(kStandardJoins),
            u"SELECT [Orders].[Amount],[Customers].[City] FROM [Orders] LEFT JOIN [Customers] ON "
            u"[Orders].[CustomerID] = [Customers].[ID]");
  EXPECT_EQ(p.Sql(kOldOuterJoins),
            u"SELECT [Orders].[Amount],[Customers].[City] FROM [Orders],[Customers] WHERE [Customers].[ID] (+)= "
            u"[Orders].[CustomerID]");
  // The script reads the row by these positions.
  EXPECT_EQ(p.amount->m_nColumnPosition, 0);
  // Positions count from 0 and are set while the statement is built, so they are read only after
  // Sql has been called.
  EXPECT_EQ(p.city->m_nColumnPosition, 1);
  // A field used for joining alone is not selected and gets -1.
  EXPECT_EQ(p.customer_id->m_nColumnPosition, -1);
}

// The last relation makes Customers the start table, so Orders joins as the relation's first
// table: the keyword turns round and Orders stays the preserved side in both notations.
TEST(QuerySql, ThirdTableWrapsTheJoinsAndFilterGoesToBothForms) {
  OrdersProject p;
  CTable* regions = AddTable(*p.query, u"Regions");
  CField* region_city = AddField(*regions, u"City");
  CField* region = AddField(*regions, u"Region");
  // Added last, this relation moves the start of the FROM clause from Orders to Customers.
  Relate(*p.query, p.city, region_city, kJoinInner);
  AddLevel(*p.dimension, u"Region", p.query, Ref(region));
  auto criterion = std::make_unique<CCriteria>();
  criterion->m_pField = p.amount;
  criterion->m_strOperator = u"is greater than";
  criterion->m_strValue = u"10";
  criterion->m_nGroup = 1;
  p.query->m_criterias.Add(std::move(criterion));

  // The first join is put in parentheses before the next is added, the nesting that Jet requires
  // for more than one join.
  EXPECT_EQ(p.Sql(kStandardJoins),
            u"SELECT [Orders].[Amount],[Customers].[City],[Regions].[Region] FROM ([Customers] RIGHT JOIN [Orders] ON "
            u"[Orders].[CustomerID] = [Customers].[ID]) INNER JOIN [Regions] ON [Customers].[City] = [Regions].[City] "
            u"WHERE  ([Orders].[Amount]>10)");
  // Here the joins are conditions themselves, so the filter is attached to them with AND instead
  // of opening the WHERE clause.
  EXPECT_EQ(p.Sql(kOldOuterJoins),
            u"SELECT [Orders].[Amount],[Customers].[City],[Regions].[Region] FROM [Customers],[Orders],[Regions] WHERE "
            u"[Customers].[ID] (+)= [Orders].[CustomerID] AND [Customers].[City] = [Regions].[City] AND  "
            u"([Orders].[Amount]>10)");
}

// The same source table occurs twice, so its name alone could not tell the columns apart, and T1
// and T2 are used throughout. They follow the order of the tables. So do the columns: T1.[Name]
// comes first although the level on T2 was added first.
TEST(QuerySql, SelfJoinUsesAliasesEverywhere) {
  CTarnwickDoc doc;
  CQuery* query = AddQuery(doc, u"Q");
  CTable* employee = AddTable(*query, u"Employee");
  CField* name = AddField(*employee, u"Name");
  CField* boss_id = AddField(*employee, u"BossID");
  CTable* boss = AddTable(*query, u"Employee");
  // The display name tells the two apart in the model but does not reach the SQL.
  boss->m_strDisplayName = u"Boss";
  CField* id = AddField(*boss, u"ID");
  CField* boss_name = AddField(*boss, u"Name");
  Relate(*query, boss_id, id, kJoinInner);
  CDimension* dimension = AddDimension(doc, u"People");
  AddLevel(*dimension, u"Boss", query, Ref(boss_name));
  AddLevel(*dimension, u"Name", query, Ref(name));
  EXPECT_EQ(BuildQuerySql(doc, query, kStandardJoins, true, nullptr),
            u"SELECT T1.[Name],T2.[Name] FROM [Employee] T1 INNER JOIN [Employee] T2 ON T1.[BossID] = T2.[ID]");
}

TEST(QuerySql, UnusedTablesStayOnlyBetweenUsedOnes) {
  OrdersProject p;
  // Orders -> Customers -> Countries; only Orders and Countries are used.
  CTable* countries = AddTable(*p.query, u"Countries");
  CField* country_city = AddField(*countries, u"City");
  CField* country = AddField(*countries, u"Country");
  Relate(*p.query, p.city, country_city, kJoinInner);
  // Moves the only level from City to Country. No column of Customers is selected now, yet the
  // table has to stay, as Orders and Countries are related only through it.
  p.dimension->m_arrLevels[0]->SetExpression(p.query->GetIdentifier(), Ref(country));
  EXPECT_EQ(p.Sql(kStandardJoins),
            u"SELECT [Orders].[Amount],[Countries].[Country] FROM ([Customers] RIGHT JOIN [Orders] ON "
            u"[Orders].[CustomerID] = [Customers].[ID]) INNER JOIN [Countries] ON [Customers].[City] = "
            u"[Countries].[City]");
  // Countries unused: it is at an end of the chain and drops out, and Customers with it.
  p.dimension->m_arrLevels[0]->SetExpression(p.query->GetIdentifier(), u"\"all\"");
  // The constant expression refers to no field, so the measure on Amount is the only use left and
  // no join is needed.
  EXPECT_EQ(p.Sql(kStandardJoins), u"SELECT [Orders].[Amount] FROM [Orders]");
}

TEST(QuerySql, RefusesUnrelatedAndAmbiguousJoins) {
  struct Case {
    const char* name;
    void (*change)(OrdersProject&);
    const char16_t* message;
  };
  // The first case leaves two used tables with nothing to join them. The second relates the same
  // pair once by a left and once by an inner join, so no single join keyword fits both conditions.
  const Case cases[] = {
      {"unrelated used tables", [](OrdersProject& p) { p.query->m_arrRelations.RemoveAt(0); },
       u"You need to add relationships between tables."},
      {"two join types to one table",
       [](OrdersProject& p) {
         CField* second = AddField(*p.orders, u"Other");
         Relate(*p.query, second, p.city, kJoinInner);
       },
       u"Error : ambiguous outer joins"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A new project for each case, because the change damages the model.
    OrdersProject p;
    test.change(p);
    // A refusal shows in two ways, both checked: the exception, and the message left in the
    // document.
    EXPECT_THROW(BuildQuerySql(p.doc, p.query, kStandardJoins, true, nullptr), CUserException);
    EXPECT_EQ(p.doc.m_strErrorText, test.message);
  }
}

TEST(QuerySql, TextFileQueryUsesPlaceholderAndBareColumns) {
  CTarnwickDoc doc;
  CQuery* query = AddQuery(doc, u"Q");
  // For a text file the statement carries a placeholder instead of the table's own name, and the
  // columns have no prefix.
  CTable* sales = AddTable(*query, u"sales.csv", 2, kSourceTextFiles);
  CField* store = AddField(*sales, u"store_id", kAdDouble);
  CField* units = AddField(*sales, u"unit sales", kAdDouble);
  auto criterion = std::make_unique<CCriteria>();
  criterion->m_pField = store;
  criterion->m_strOperator = u"equals";
  // The field is numeric, so the value goes into the statement without quotes.
  criterion->m_strValue = u"3";
  criterion->m_nGroup = 1;
  query->m_criterias.Add(std::move(criterion));
  AddLevel(*AddDimension(doc, u"Store"), u"Store", query, Ref(store));
  AddMeasure(doc, u"Units", u"Sum", query, Ref(units));
  EXPECT_EQ(BuildQuerySql(doc, query, kStandardJoins, true, nullptr),
            u"SELECT [store_id],[unit sales] FROM [###FILENAME###] WHERE  ([store_id]=3)");
}

TEST(QuerySql, TransformedFieldSelectsItsSourceColumn) {
  OrdersProject p;
  CField* gender = AddField(*p.customers, u"Gender name");
  gender->m_nKind = kFieldTransformed;
  // The data source knows only the column Gender; "Gender name" exists in the model alone and must
  // not appear in the SQL. The plain Gender field added next is used by no level, so the selected
  // column is there for the transformed field.
  gender->m_strSourceFieldName = u"Gender";
  AddField(*p.customers, u"Gender");
  p.dimension->m_arrLevels[0]->SetExpression(p.query->GetIdentifier(), Ref(gender));
  EXPECT_EQ(p.Sql(kStandardJoins),
            u"SELECT [Orders].[Amount],[Customers].[Gender] FROM [Orders] LEFT JOIN [Customers] ON "
            u"[Orders].[CustomerID] = [Customers].[ID]");
}

// With a dimension passed, only its own levels count as used. The measure's table Orders is then
// an unused end of the chain and drops out, and the filter on Orders.Amount has to go too, as it
// would name a table missing from FROM.
TEST(QuerySql, DimensionReadingIgnoresOtherExpressionsAndTheFilter) {
  OrdersProject p;
  auto criterion = std::make_unique<CCriteria>();
  criterion->m_pField = p.amount;
  criterion->m_strOperator = u"is greater than";
  criterion->m_strValue = u"10";
  criterion->m_nGroup = 1;
  p.query->m_criterias.Add(std::move(criterion));
  EXPECT_EQ(BuildQuerySql(p.doc, p.query, kStandardJoins, true, p.dimension), u"SELECT [Customers].[City] FROM [Customers]");
}

// Having nothing to select is not an error: the result is an empty string, both for tables that no
// expression uses and for a query without tables.
TEST(QuerySql, NothingUsedGivesNoStatement) {
  OrdersProject p;
  p.doc.m_arrDimensions.RemoveAll();
  p.doc.m_arrMeasures.RemoveAll();
  EXPECT_EQ(p.Sql(kStandardJoins), u"");
  CTarnwickDoc empty;
  EXPECT_EQ(BuildQuerySql(empty, AddQuery(empty, u"Q"), kStandardJoins, true, nullptr), u"");
}

TEST(QuerySql, ExpandFieldReferencesQuotesByTableStyle) {
  OrdersProject p;
  p.orders->m_nQuoteStyle = 0;
  // The line break separates owner and table, and each part is quoted on its own.
  p.orders->m_strSourceName = u"dbo\nOrders";
  const CString text = Ref(p.amount) + u" > 1 AND " + Ref(p.city) + u" = 'x' AND " + Ref(p.amount) + u" < 9";
  EXPECT_EQ(ExpandFieldReferences(p.query, text, false, false),
            u"\"dbo\".\"Orders\".\"Amount\" > 1 AND [Customers].[City] = 'x' AND \"dbo\".\"Orders\".\"Amount\" < 9");
  // The last argument drops the table prefix but keeps each table's quoting style. Amount occurs
  // twice in the text, and both references are replaced.
  EXPECT_EQ(ExpandFieldReferences(p.query, text, false, true), u"\"Amount\" > 1 AND [City] = 'x' AND \"Amount\" < 9");
}

}  // namespace

/*
 * Tests the project model from the document down: queries, tables and relations first, then field
 * types and order, criteria groups, dimension levels, measures and the search for field
 * references. The document tests share a fixture that fills a fresh document's query before each
 * test; the others build just the objects they need, often with null parents. Many tests run a
 * list of inputs and expected results through one loop. Pointers returned by the builders belong
 * to the model, so a test that deletes something must not use the pointers into it afterwards.
 */
#include <gtest/gtest.h>

#include "designer/model/TarnwickDoc.h"
#include "designer/model/TransformationGroupConvertToDate.h"
#include "designer/model/TransformationGroupRanges.h"
#include "designer/model/TransformationGroupReplace.h"
#include "designer/model/UnknownFieldReference.h"
#include "designer/model/tests/model_builders.h"
#include "designer/model/tests/model_test_support.h"

namespace {

class ModelDocumentTest : public ::testing::Test {
 protected:
  // OnNewDocument has to come first, because it makes the query that GetCurrentQuery returns and
  // that the tables are added to.
  void SetUp() override {
    doc_.OnNewDocument();
    query_ = doc_.GetCurrentQuery();
    orders_ = AddTable(*query_, u"Orders");
    customers_ = AddTable(*query_, u"Customers");
    order_id_ = AddField(*orders_, u"CustomerID", 3);
    customer_id_ = AddField(*customers_, u"ID", 3);
  }

  // Declared before doc_, so XDG_DATA_HOME already points into the temporary folder when the
  // document is constructed, and the folder is removed only after the document is destroyed.
  ScopedDataHome data_home_;
  CTarnwickDoc doc_;
  CQuery* query_ = nullptr;
  CTable* orders_ = nullptr;
  CTable* customers_ = nullptr;
  CField* order_id_ = nullptr;
  CField* customer_id_ = nullptr;
};

TEST_F(ModelDocumentTest, NewProjectHasQuery1AndTheCurrentIndexIsChecked) {
  ASSERT_EQ(doc_.m_arrQueries.GetSize(), 1);
  EXPECT_EQ(query_->m_strName, CString(u"Query1"));
  EXPECT_EQ(query_->GetIdentifier().GetLength(), 38);
  EXPECT_EQ(query_->m_pSelectedTable, orders_);  // the first table added

  int refreshed = 0;
  doc_.m_fnUpdateCurrentQueryButton = [&refreshed] { ++refreshed; };
  // With one query the valid index is 0, so 1 is just past the end: the lookup gives null, and
  // clamping lowers the index to 0. With no queries left, clamping gives -1. The two clamps
  // account for the two refreshes counted at the end.
  doc_.m_nCurrentQuery = 1;
  EXPECT_EQ(doc_.GetCurrentQuery(), nullptr);  // index equal to the count
  doc_.ClampCurrentQuery();
  EXPECT_EQ(doc_.m_nCurrentQuery, 0);
  // The query and its tables go here, so query_, orders_ and the other fixture pointers must not
  // be used below.
  doc_.m_arrQueries.RemoveAll();
  doc_.ClampCurrentQuery();
  EXPECT_EQ(doc_.m_nCurrentQuery, -1);
  EXPECT_EQ(refreshed, 2);
}

TEST_F(ModelDocumentTest, FindOrAddRelationReusesEitherDirection) {
  CRelation* relation = doc_.FindOrAddRelation(order_id_, customer_id_);
  ASSERT_NE(relation, nullptr);
  EXPECT_TRUE(doc_.IsModified());
  // Marks the relation so that the lookup with swapped ends can be seen to return it as it was,
  // with neither its join type nor its direction changed.
  relation->m_nJoinType = kJoinLeft;
  EXPECT_EQ(doc_.FindOrAddRelation(customer_id_, order_id_), relation);
  EXPECT_EQ(relation->m_pFirstField, order_id_);
  EXPECT_EQ(relation->m_nJoinType, kJoinLeft);
  EXPECT_EQ(query_->m_arrRelations.GetSize(), 1);
  EXPECT_EQ(doc_.FindOrAddRelation(order_id_, AddField(*orders_, u"Other")), nullptr);  // same table
  EXPECT_EQ(relation->GetOtherTable(orders_), customers_);
  EXPECT_EQ(relation->GetOtherTable(customers_), orders_);
  EXPECT_EQ(relation->GetOtherTable(nullptr), nullptr);
}

// Criteria hold plain field pointers, so deleting a table must also drop the criteria on its
// fields wherever they are kept; otherwise they would point to destroyed fields. The test puts
// such criteria in a relation that goes, in one that stays and in the query itself.
TEST_F(ModelDocumentTest, DeleteTableRemovesItsRelationsAndCriteria) {
  CRelation* relation = doc_.FindOrAddRelation(order_id_, customer_id_);
  AddCriterion(relation->m_criterias, customer_id_, u"equals", u"1");
  CTable* third = AddTable(*query_, u"Third");
  CField* third_field = AddField(*third, u"X");
  // Joins Orders to Third and so survives the deletion, but one of its two criteria uses a
  // Customers field. Only that criterion may go, which leaves the one on order_id_.
  CRelation* kept = doc_.FindOrAddRelation(order_id_, third_field);
  AddCriterion(kept->m_criterias, customer_id_, u"equals", u"2");
  AddCriterion(kept->m_criterias, order_id_, u"equals", u"3");
  AddCriterion(query_->m_criterias, customer_id_, u"equals", u"4");
  AddCriterion(query_->m_criterias, order_id_, u"equals", u"5");
  query_->m_pSelectedTable = customers_;
  query_->m_pSelectedRelation = relation;
  // Adding the relations has already marked the document as modified; without this reset the last
  // check would pass even if DeleteTable did not set the flag.
  doc_.SetModifiedFlag(false);

  doc_.DeleteTable(customers_);
  ASSERT_EQ(query_->m_arrTables.GetSize(), 2);
  EXPECT_EQ(query_->m_arrTables[1], third);
  ASSERT_EQ(query_->m_arrRelations.GetSize(), 1);
  EXPECT_EQ(query_->m_arrRelations[0], kept);
  ASSERT_EQ(kept->m_criterias.GetSize(), 1);
  EXPECT_EQ(kept->m_criterias[0]->m_pField, order_id_);
  ASSERT_EQ(query_->m_criterias.GetSize(), 1);
  // A selection that pointed to something deleted becomes null and does not pass to a remaining
  // table.
  EXPECT_EQ(query_->m_pSelectedTable, nullptr);
  EXPECT_EQ(query_->m_pSelectedRelation, nullptr);
  EXPECT_TRUE(doc_.IsModified());
}

TEST_F(ModelDocumentTest, SetChangedTestsTheLowByteAndOnlyMarksModified) {
  doc_.SetModifiedFlag(false);
  // The low byte of 0x100 is zero, so this counts as no change although the whole value is not
  // zero. Later, a zero after a one leaves the document modified: SetChanged can set that flag but
  // does not clear it.
  doc_.SetChanged(0x100);
  EXPECT_FALSE(doc_.m_bChanged);
  EXPECT_FALSE(doc_.IsModified());
  doc_.SetChanged(1);
  EXPECT_TRUE(doc_.m_bChanged);
  EXPECT_TRUE(doc_.IsModified());
  doc_.SetChanged(0);
  EXPECT_TRUE(doc_.IsModified());
}

TEST_F(ModelDocumentTest, WorkFoldersAreNewAndGoWithTheContents) {
  const CString first = doc_.CreateWorkFolder();
  const CString second = doc_.CreateWorkFolder();
  EXPECT_NE(first, second);
  // The work folder lies directly in the document's temporary folder, under a name of 8
  // characters. For a path such as /t/abcdefgh, the length 11 less the last slash's index 2 less 1
  // gives 8.
  EXPECT_EQ(first.Left(first.ReverseFind(u'/')), doc_.GetTempFolder());
  EXPECT_EQ(first.GetLength() - first.ReverseFind(u'/') - 1, 8);
  EXPECT_TRUE(std::filesystem::is_directory(first.ToUtf8()));
  doc_.DeleteContents();
  EXPECT_FALSE(std::filesystem::exists(first.ToUtf8()));
  EXPECT_FALSE(std::filesystem::exists(second.ToUtf8()));
  EXPECT_EQ(doc_.m_arrTempFolders.GetSize(), 0);
}

TEST_F(ModelDocumentTest, CubePathAndName) {
  // A document without a path still gets a cube path, and asking twice must give the same one, so
  // that a cube written to the first can be found again.
  const CString temporary = doc_.GetCubePath();
  EXPECT_EQ(temporary, doc_.GetCubePath());
  EXPECT_TRUE(temporary.Find(u"/Pelmaris/TemporaryCubes/") > 0);
  EXPECT_EQ(temporary.Right(13), CString(u"/Untitled.cub"));
  EXPECT_EQ(doc_.GetCubeName(), CString(u"Untitled"));

  struct Case {
    const char16_t* path;
    const char16_t* cube_path;
    const char16_t* cube_name;
  };
  // Only the text from the last dot of the file name is replaced. In /data.v2/Sales the dot
  // belongs to the folder, so nothing is cut off, and Sales.old.olap loses .olap but keeps .old.
  const Case cases[] = {
      {u"/data/Sales.cubproj", u"/data/Sales.cub", u"Sales"},
      {u"/data.v2/Sales", u"/data.v2/Sales.cub", u"Sales"},
      {u"/data/Sales.old.olap", u"/data/Sales.old.cub", u"Sales.old"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(CString(each.path).ToUtf8());
    doc_.SetPathName(each.path);
    EXPECT_EQ(doc_.GetCubePath(), CString(each.cube_path));
    EXPECT_EQ(doc_.GetCubeName(), CString(each.cube_name));
  }
}

TEST(ModelTableTest, SourceNamesAndFieldLookup) {
  CTable table;
  AddField(table, u"Order Date");
  struct NameCase {
    const char16_t* source;
    const char16_t* schema;
    const char16_t* table;
  };
  // A line feed separates schema from table. Without one the whole text is the table name, and a
  // leading one means an empty schema.
  const NameCase names[] = {
      {u"Orders", u"", u"Orders"}, {u"dbo\nOrders", u"dbo", u"Orders"}, {u"\nOrders", u"", u"Orders"}};
  for (const NameCase& each : names) {
    table.m_strSourceName = each.source;
    EXPECT_EQ(table.GetSourceSchemaName(), CString(each.schema));
    EXPECT_EQ(table.GetSourceTableName(), CString(each.table));
  }
  // One matching pair of brackets, backticks or double quotes is ignored, and so is case. An
  // opening bracket without its partner stays part of the name and finds nothing, as does the mere
  // beginning of a name.
  const std::pair<const char16_t*, bool> lookups[] = {
      {u"[Order Date]", true}, {u"`Order Date`", true}, {u"\"Order Date\"", true},
      {u"order date", true},   {u"[Order Date", false}, {u"Order", false},
  };
  for (const auto& [name, found] : lookups) {
    SCOPED_TRACE(CString(name).ToUtf8());
    EXPECT_EQ(table.FindFieldByName(name) != nullptr, found);
  }
}

TEST(ModelFieldTest, TypeClassesAndTransformedTypes) {
  struct Case {
    int32_t type;
    int type_class;
    const char16_t* conversion;
  };
  // The class alone does not decide the conversion: class 2 yields CDbl, CBool or CWhole depending
  // on the type, while class 1 yields CDate and class 3 CStr.
  const Case cases[] = {{3, 2, u"CDbl"},    {11, 2, u"CBool"}, {131, 2, u"CDbl"},  {19, 2, u"CDbl"},
                        {20, 2, u"CWhole"}, {21, 2, u"CWhole"}, {7, 1, u"CDate"}, {135, 1, u"CDate"},
                        {200, 3, u"CStr"},  {130, 3, u"CStr"}};
  for (const Case& each : cases) {
    SCOPED_TRACE(each.type);
    CField field(u"f", each.type, CString(), nullptr);
    EXPECT_EQ(field.GetTypeClass(), each.type_class);
    EXPECT_EQ(field.GetConversionFunction(), CString(each.conversion));
  }
  CField dated(u"d", 7, u"dd.MM.yyyy", nullptr);
  EXPECT_EQ(dated.GetSchemaIniType(), CString(u"Date(dd.MM.yyyy)"));

  CField field;
  field.m_nKind = kFieldTransformed;
  field.AddTransformation(std::make_unique<CTransformationGroupConvertToDate>());
  // The data type is worked out from the steps by this call, so it is repeated after a step is
  // added. GetLastTransformationType below needs no such call, and gives 0 once the steps are
  // gone.
  field.UpdateTransformedType();
  EXPECT_EQ(field.m_nDataType, kAdDate);
  field.AddTransformation(std::make_unique<CTransformationGroupReplace>());
  field.UpdateTransformedType();
  EXPECT_EQ(field.m_nDataType, kAdVarChar);  // only the last step counts
  field.AddTransformation(std::make_unique<CTransformationGroupRanges>());
  EXPECT_EQ(field.GetLastTransformationType(), kTransformRanges);
  field.RemoveAllTransformations();
  EXPECT_EQ(field.GetLastTransformationType(), 0);
}

TEST(ModelFieldTest, OrderBySourcePositionThenKindThenName) {
  struct Side {
    int32_t position, kind;
    const char16_t* name;
  };
  struct Case {
    Side a, b;
    int sign;
  };
  // Each row lets a later key disagree with the deciding one: position 1 wins over 2 despite its
  // higher kind, then kind 1 wins over 2 although z sorts after a.
  const Case cases[] = {
      {{1, 2, u"a"}, {2, 1, u"a"}, -1},
      {{2, 1, u"z"}, {2, 2, u"a"}, -1},
      {{2, 2, u"B"}, {2, 2, u"a"}, -1},  // code units: upper case first
      {{2, 2, u"a"}, {2, 2, u"a"}, 0},
  };
  // Reduces a comparison result to -1, 0 or 1, since only its sign matters. Comparing both ways
  // round checks that swapping the fields reverses the sign, which sorting relies on.
  auto sign = [](int value) { return (value > 0) - (value < 0); };
  for (const Case& each : cases) {
    CField a(each.a.name, 3, CString(), nullptr);
    a.m_nPosition = each.a.position;
    a.m_nKind = each.a.kind;
    CField b(each.b.name, 3, CString(), nullptr);
    b.m_nPosition = each.b.position;
    b.m_nKind = each.b.kind;
    EXPECT_EQ(sign(CompareFieldOrder(&a, &b)), each.sign);
    EXPECT_EQ(sign(CompareFieldOrder(&b, &a)), -each.sign);
  }
}

TEST(ModelCriteriasTest, RenumberGroupsByRankOfTheirNumbers) {
  // Equal numbers stay equal and gaps close: 2, 5, 5, 9 has the distinct values 2, 5 and 9, ranked
  // 1, 2 and 3, which gives 1, 2, 2, 3. The criteria keep their places, as 3, 1, 3 becoming 2, 1,
  // 2 shows.
  const std::pair<std::vector<int32_t>, std::vector<int32_t>> cases[] = {
      {{}, {}}, {{0, 1}, {1, 2}}, {{2, 5, 5, 9}, {1, 2, 2, 3}}, {{3, 1, 3}, {2, 1, 2}}};
  for (const auto& [before, after] : cases) {
    CCriterias criterias;
    for (int32_t group : before) AddCriterion(criterias, nullptr, u"", u"", group);
    criterias.RenumberGroups();
    std::vector<int32_t> result;
    for (const auto& criterion : criterias) result.push_back(criterion->m_nGroup);
    EXPECT_EQ(result, after);
  }
}

TEST(ModelDimensionTest, LevelPropertiesNamesAndExpressions) {
  CLevel level;
  level.AddProperty(std::make_unique<CLevelProperty>(nullptr, u"size"));
  level.AddProperty(std::make_unique<CLevelProperty>(nullptr, u"Size1"));
  // Size collides with size when case is ignored, and Size1 is taken too, so the next number is 2.
  // A dot, an apostrophe and each Cyrillic letter become an asterisk, while ö and ß remain.
  const std::pair<const char16_t*, const char16_t*> unique_names[] = {
      {u"Size", u"Size2"}, {u"a.b", u"a*b"}, {u"Цена", u"****"}, {u"Größe", u"Größe"}, {u"it's", u"it*s"}};
  for (const auto& [proposed, expected] : unique_names) {
    EXPECT_EQ(level.MakeUniquePropertyName(proposed), CString(expected));
  }
  EXPECT_TRUE(level.HasProperty(u"SIZE"));
  EXPECT_EQ(level.GetKeyValueTypeName(false), CString(u"Text"));

  // Characters from code 256 up are written as their decimal code, with no separator: 中 is 20013
  // and Δ is 916, hence 20013916. The letters ö (246) and ß (223) lie below that and stay.
  const std::pair<const char16_t*, const char16_t*> escaped[] = {
      {u"Größe", u"Größe"}, {u"ΔPrice", u"916Price"}, {u"ĀxĀ", u"256x256"}, {u"中Δ", u"20013916"}};
  for (const auto& [name, expected] : escaped) {
    level.m_strName = name;
    EXPECT_EQ(level.GetEscapedName(), CString(expected));
  }
}

TEST(ModelMeasureTest, ExpressionsByKind) {
  CQuery first(nullptr, true);
  CQuery second(nullptr, true);
  CMeasure stored(kMeasureStored, nullptr, u"Amount");
  stored.m_strAggregate = u"Sum";
  // A stored measure keeps one expression per query identifier, so the second query gets an empty
  // string until it has its own.
  stored.SetExpression(first.GetIdentifier(), u"{T}.{A}");
  EXPECT_EQ(stored.GetExpression(&first), CString(u"{T}.{A}"));
  EXPECT_EQ(stored.GetExpression(&second), CString());
  EXPECT_EQ(stored.GetCaption(), CString(u"Sum of Amount"));
  stored.m_nShowAggregate = 0;
  EXPECT_EQ(stored.GetCaption(), CString(u"Amount"));
  stored.RemoveQueryExpression(&first);
  EXPECT_EQ(stored.GetExpression(&first), CString());

  CMeasure calculated(kMeasureCalculated, nullptr, u"Ratio");
  calculated.SetExpression(first.GetIdentifier(), u"1");
  calculated.SetExpression(second.GetIdentifier(), u"2");
  // A calculated measure has a single expression for the whole document: the second call replaced
  // the first, and any query, even null, gets the latest text.
  EXPECT_EQ(calculated.GetExpression(&first), CString(u"2"));
  EXPECT_EQ(calculated.GetExpression(nullptr), CString(u"2"));
  EXPECT_EQ(calculated.m_mapExpressions.GetCount(), 1);

  // A kind that is neither stored nor calculated drops the expression silently.
  CMeasure other(3, nullptr, u"Odd");
  other.SetExpression(first.GetIdentifier(), u"1");
  EXPECT_TRUE(other.m_mapExpressions.IsEmpty());
}

TEST(ModelSortTest, DimensionsAndMeasuresByNameIgnoringCase) {
  CTarnwickDoc doc;
  for (const char16_t* name : {u"time", u"Product", u"Customer"}) {
    doc.m_arrDimensions.Add(std::make_unique<CDimension>(&doc, name, 0));
  }
  doc.SortDimensions();
  EXPECT_EQ(doc.m_arrDimensions[0]->m_strName, CString(u"Customer"));
  EXPECT_EQ(doc.m_arrDimensions[2]->m_strName, CString(u"time"));

  const std::pair<const char16_t*, const char16_t*> measures[] = {
      {u"Amount", u"Sum"}, {u"Count", u"Sum"}, {u"Amount", u"Max"}, {u"amount", u"Min"}};
  for (const auto& [name, aggregate] : measures) {
    auto measure = std::make_unique<CMeasure>(kMeasureStored, &doc, name);
    measure->m_strAggregate = aggregate;
    doc.m_arrMeasures.Add(std::move(measure));
  }
  doc.SortMeasures();
  std::vector<CString> captions;
  for (const auto& measure : doc.m_arrMeasures) captions.push_back(measure->GetCaption());
  // Names that differ only in case rank as equal, so the aggregate orders them: Max, Min, Sum. The
  // lookup by caption below, in contrast, is exact about case.
  EXPECT_EQ(captions, (std::vector<CString>{u"Max of Amount", u"Min of amount", u"Sum of Amount", u"Sum of Count"}));
  EXPECT_EQ(doc.FindMeasure(u"Min of amount"), doc.m_arrMeasures[1]);
  EXPECT_EQ(doc.FindMeasure(u"min of amount"), nullptr);
}

TEST(ModelReferenceTest, ReferencedInDimensionsAndStoredMeasures) {
  CTarnwickDoc doc;
  doc.OnNewDocument();
  CQuery* query = doc.GetCurrentQuery();
  const CString key = query->GetIdentifier();
  auto dimension = std::make_unique<CDimension>(&doc, u"Geo", 0);
  auto level = std::make_unique<CLevel>(nullptr, u"City", u"REGULAR");
  auto property = std::make_unique<CLevelProperty>(nullptr, u"Zip");
  property->SetExpression(key, u"{T}.{Zip}");
  level->SetExpression(key, u"{T}.{City}");
  level->AddProperty(std::move(property));
  dimension->AddLevel(std::move(level));
  // The level and its property are completed before this move empties the local pointer; from here
  // on the dimension is reached through the array.
  CDimension* geo = doc.m_arrDimensions[doc.m_arrDimensions.Add(std::move(dimension))];
  auto calculated = std::make_unique<CMeasure>(kMeasureCalculated, &doc, u"C");
  calculated->SetExpression(key, u"{T}.{Price}");
  doc.m_arrMeasures.Add(std::move(calculated));
  auto stored = std::make_unique<CMeasure>(kMeasureStored, &doc, u"S");
  stored->SetExpression(key, u"{T}.{Qty}");
  doc.m_arrMeasures.Add(std::move(stored));

  EXPECT_TRUE(doc.IsReferencedInDimension(query, u"{T}.{Zip}", geo));
  EXPECT_TRUE(doc.IsReferencedInQuery(query, u"{T}.{City}", nullptr));
  EXPECT_TRUE(doc.IsReferencedInQuery(query, u"{T}.{Qty}", nullptr));
  // Passing a dimension confines the search to it, so the stored measure that uses Qty is no
  // longer found.
  EXPECT_FALSE(doc.IsReferencedInQuery(query, u"{T}.{Qty}", geo));
  EXPECT_FALSE(doc.IsReferencedInQuery(query, u"{T}.{Price}", nullptr));  // calculated members are not searched
  EXPECT_FALSE(doc.IsReferencedInQuery(query, u"{t}.{city}", nullptr));

  // Clears the level's own expression for this query; the expression of the property beneath it is
  // left in place.
  geo->RemoveQueryExpressions(query);
  EXPECT_EQ(geo->m_arrLevels[0]->GetExpression(query), CString());
  EXPECT_EQ(geo->m_arrLevels[0]->m_arrProperties[0]->GetExpression(key), CString(u"{T}.{Zip}"));
}

// References in string literals and in comments, whether they start with ' or Rem, are text
// the script never reads; every other one must name a field of the query.
TEST(ModelReferenceTest, UnknownReferencesOutsideLiteralsAndComments) {
  CQuery query(nullptr, true);
  AddField(*AddTable(query, u"Sales"), u"Region");
  // An apostrophe opens a comment anywhere outside a literal, but Rem does so only as a whole word
  // at the start of a statement: after optional blanks on a line, or after a colon. So remark is
  // an ordinary name, and Rem behind a value hides nothing.
  const struct {
    const char16_t* expression;
    const char16_t* unknown;
  } cases[] = {
      {u"{Sales}.{Region} & {Sales}.{City}", u"{Sales}.{City}"},
      {u"{Sales}.{Region} & \"{a}.{b}\"", u""},
      {u"{Sales}.{Region} ' was {Old}.{Region}", u""},
      {u"Rem was {Old}.{Region}\r\nvalue = {Sales}.{Region}", u""},
      {u"  REM\t{Old}.{Region}\r\nvalue = 1", u""},
      {u"value = 1 : rem {Old}.{Region}", u""},
      {u"rem", u""},
      {u"x = 1\r\nRem {Old}.{Region}\r\nvalue = {New}.{Region}", u"{New}.{Region}"},
      {u"remark = {Old}.{Region}\r\nvalue = remark", u"{Old}.{Region}"},
      {u"value = \"x\" Rem {Old}.{Region}", u"{Old}.{Region}"},
      {u"value = \"Rem {a}.{b}\" & {Old}.{Region}", u"{Old}.{Region}"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(CString(each.expression).ToUtf8());
    // An empty result means that every reference the script reads names a field of the query.
    EXPECT_EQ(FindUnknownFieldReference(query, each.expression), CString(each.unknown));
  }
}

}  // namespace

#include <gtest/gtest.h>

#include "designer/model/TarnwickDoc.h"
#include "designer/model/TransformationGroupConvertToDate.h"
#include "designer/model/TransformationGroupExtractOrRemove.h"
#include "designer/model/TransformationGroupOneToOneMapping.h"
#include "designer/model/TransformationGroupRanges.h"
#include "designer/model/TransformationGroupReplace.h"
#include "designer/model/tests/model_test_support.h"
#include "designer/model/tests/project_bytes.h"

namespace {

constexpr const char16_t* kNotValid = u"This file is not a valid Pelmaris Writer project.";

class ModelProjectFileTest : public ::testing::Test {
 protected:
  void SetUp() override { TakeMessages(); }

  bool Load(const std::vector<uint8_t>& bytes) { return doc_.LoadProjectFile(folder_.Write("p.cubproj", bytes)); }

  std::vector<uint8_t> Save() {
    return StoreToBytes([this](CArchive& ar) { doc_.Serialize(ar); });
  }

  TempFolder folder_;
  CTarnwickDoc doc_;
};

TEST_F(ModelProjectFileTest, HandWrittenVersion19LoadsIntoTheModel) {
  ASSERT_TRUE(Load(BuildProjectFixture()));
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_FALSE(doc_.IsModified());
  EXPECT_FALSE(doc_.m_bShowPreview);
  ASSERT_EQ(doc_.m_arrQueries.GetSize(), 2);
  EXPECT_EQ(doc_.m_nCurrentQuery, 0);  // the saved index 1 is ignored

  const CQuery& sales = *doc_.m_arrQueries[0];
  EXPECT_EQ(sales.GetIdentifier(), CString(kQuery1Id));
  EXPECT_EQ(sales.m_strName, CString(u"Sales"));
  EXPECT_EQ(sales.m_pSelectedTable, nullptr);
  ASSERT_EQ(sales.m_arrTables.GetSize(), 2);
  const CTable& orders = *sales.m_arrTables[0];
  EXPECT_EQ(orders.m_pQuery, &sales);
  EXPECT_EQ(orders.m_strSourceName, CString(u"dbo\nOrders"));
  EXPECT_EQ(orders.m_strConnectionString, CString(u"Provider=SQLOLEDB;Password=secret"));
  EXPECT_EQ(orders.m_nQuoteStyle, 2);
  EXPECT_EQ(orders.m_nDateStyle, 3);
  EXPECT_EQ(orders.m_rectBox, (CRect{20, 40, 150, 120}));
  EXPECT_EQ(orders.m_nSourceKind, 3);
  ASSERT_EQ(orders.m_arrSourceFiles.GetSize(), 1);
  EXPECT_EQ(orders.m_strTextDelimiter, CString(u"\""));
  EXPECT_EQ(orders.m_nColumnNamesInFirstLine, 1);
  EXPECT_EQ(orders.m_strDotText, CString(u"."));

  const CField& region = *orders.m_arrFields[1];
  EXPECT_EQ(region.m_pTable, &orders);
  EXPECT_EQ(region.m_nKind, 2);
  EXPECT_EQ(region.m_nWidth, -1);
  EXPECT_EQ(region.m_strSourceFieldName, CString(u"Region"));
  ASSERT_EQ(region.m_arrTransformations.GetSize(), 7);
  for (int step_idx = 0; step_idx < 7; ++step_idx) EXPECT_EQ(region.m_arrTransformations[step_idx]->GetType(), step_idx + 1);
  const auto& replace = static_cast<const CTransformationGroupReplace&>(*region.m_arrTransformations[0]);
  EXPECT_EQ(replace.m_strFind, CString(u"old"));
  EXPECT_EQ(replace.m_strReplacement, CString(u"new \"x\""));
  const auto& mapping = static_cast<const CTransformationGroupOneToOneMapping&>(*region.m_arrTransformations[2]);
  ASSERT_EQ(mapping.m_arrCategories.GetSize(), 2);
  EXPECT_EQ(mapping.m_arrCategories[0]->m_arrValues[1], CString(u"NE"));
  EXPECT_EQ(mapping.m_strDefaultCategory, CString(u"Other"));
  const auto& extract = static_cast<const CTransformationGroupExtractOrRemove&>(*region.m_arrTransformations[3]);
  EXPECT_FALSE(extract.m_bExtract);
  EXPECT_TRUE(extract.m_bIncludeDelimiter);
  EXPECT_EQ(extract.m_nCount, 3);
  const auto& ranges = static_cast<const CTransformationGroupRanges&>(*region.m_arrTransformations[5]);
  ASSERT_EQ(ranges.m_arrRanges.GetSize(), 2);
  EXPECT_EQ(ranges.m_arrRanges[0]->m_dUpperBound, 10.5);
  EXPECT_EQ(ranges.m_arrRanges[1]->m_nBoundsPresent, 1);

  ASSERT_EQ(sales.m_arrRelations.GetSize(), 1);
  const CRelation& relation = *sales.m_arrRelations[0];
  EXPECT_EQ(relation.m_pFirstField, orders.m_arrFields[0]);
  EXPECT_EQ(relation.m_pSecondField, sales.m_arrTables[1]->m_arrFields[0]);
  EXPECT_EQ(relation.m_ptSecondAnchor, (CPoint{250, 70}));
  ASSERT_EQ(relation.m_criterias.GetSize(), 1);
  EXPECT_EQ(relation.m_criterias[0]->m_pField, relation.m_pSecondField);
  ASSERT_EQ(sales.m_criterias.GetSize(), 2);
  EXPECT_EQ(sales.m_criterias[0]->m_pField, &region);
  EXPECT_EQ(sales.m_criterias[1]->m_nGroup, 2);

  ASSERT_EQ(doc_.m_arrDimensions.GetSize(), 1);
  const CDimension& time = *doc_.m_arrDimensions[0];
  EXPECT_EQ(time.m_nType, 1);
  EXPECT_EQ(time.m_nMembersWithSameName, 1);
  const CLevel& year = *time.m_arrLevels[0];
  EXPECT_EQ(year.m_pDimension, &time);
  EXPECT_EQ(year.GetExpression(&sales), CString(u"Year({Orders}.{OrderID})"));
  EXPECT_EQ(year.m_nHideBlankMembers, 1);
  EXPECT_EQ(year.m_arrProperties[0]->m_pLevel, &year);
  EXPECT_EQ(year.GetKeyValueTypeName(true), CString(u"Double"));

  ASSERT_EQ(doc_.m_arrMeasures.GetSize(), 2);
  EXPECT_EQ(doc_.m_arrMeasures[0]->GetCaption(), CString(u"Sum of Amount"));
  const CMeasure& ratio = *doc_.m_arrMeasures[1];
  EXPECT_EQ(ratio.m_nKind, 2);
  EXPECT_EQ(ratio.m_nHidden, 1);
  EXPECT_EQ(ratio.GetCaption(), CString(u"Ratio"));
  EXPECT_EQ(ratio.GetExpression(nullptr), CString(u"[Measures].[Amount]/2"));
}

TEST_F(ModelProjectFileTest, SavingALoadedProjectGivesTheSameBytesWithRenumberedIdentities) {
  ASSERT_TRUE(Load(BuildProjectFixture()));
  FixtureOptions expected;
  expected.identity = [](int n) { return n; };
  expected.saved_current_query = 0;
  EXPECT_EQ(Save(), BuildProjectFixture(expected));
}

// Members added after the others (a calculated member, a dimension) are written in the order
// the project tree shows, so the save after the tree has re-sorted them is the same file.
TEST_F(ModelProjectFileTest, AddedMembersAreSavedInOneOrder) {
  ASSERT_TRUE(Load(BuildProjectFixture()));
  doc_.m_arrMeasures.Add(std::make_unique<CMeasure>(kMeasureCalculated, &doc_, u"Above Target"));
  doc_.m_arrDimensions.Add(std::make_unique<CDimension>(&doc_));
  doc_.m_arrDimensions[doc_.m_arrDimensions.GetSize() - 1]->m_strName = u"Area";
  const auto first = Save();
  doc_.SortDimensions();
  doc_.SortMeasures();
  EXPECT_EQ(Save(), first);
  EXPECT_EQ(doc_.m_arrMeasures[0]->m_strName, CString(u"Above Target"));
}

// Names equal but for case tie in the sort: saving again must not swap them.
TEST_F(ModelProjectFileTest, SavingAgainKeepsTheOrderOfNamesEqualButForCase) {
  ASSERT_TRUE(Load(BuildProjectFixture()));
  for (int i = 0; i < 12; ++i) {
    for (const char16_t* name : {u"Region", u"region", u"REGION"}) {
      doc_.m_arrDimensions.Add(std::make_unique<CDimension>(&doc_));
      doc_.m_arrDimensions[doc_.m_arrDimensions.GetSize() - 1]->m_strName = name;
      doc_.m_arrMeasures.Add(std::make_unique<CMeasure>(kMeasureCalculated, &doc_, name));
    }
  }
  const auto first = Save();
  EXPECT_EQ(Save(), first);
}

TEST_F(ModelProjectFileTest, Version10GetsTheDefaultsOfLaterFields) {
  FixtureOptions options;
  options.version = 10;
  ASSERT_TRUE(Load(BuildProjectFixture(options)));
  const CQuery& sales = *doc_.m_arrQueries[0];
  for (const auto& table : sales.m_arrTables) {
    for (const auto& field : table->m_arrFields) EXPECT_EQ(field->m_nKind, 1);
  }
  EXPECT_TRUE(sales.m_arrRelations[0]->m_criterias.IsEmpty());
  EXPECT_EQ(doc_.m_arrDimensions[0]->m_nMembersWithSameName, 0);
  EXPECT_EQ(doc_.m_arrDimensions[0]->m_arrLevels[0]->m_nHideBlankMembers, 0);
  for (const auto& measure : doc_.m_arrMeasures) {
    EXPECT_EQ(measure->m_nHidden, 0);
    EXPECT_EQ(measure->m_nShowAggregate, 1);
  }
}

TEST_F(ModelProjectFileTest, ReadingNormalisesSavedValues) {
  FixtureOptions options;
  options.join_type = 2;
  options.dimension_type = -1;
  options.calculated_key = kQuery2Id;
  options.preview = u"DontShowPreview";
  ASSERT_TRUE(Load(BuildProjectFixture(options)));
  const CQuery& sales = *doc_.m_arrQueries[0];
  const CRelation& relation = *sales.m_arrRelations[0];
  // A right join from OrderID to CustomerID is a left join from CustomerID to OrderID.
  EXPECT_EQ(relation.m_nJoinType, 1);
  EXPECT_EQ(relation.m_pFirstField->m_strName, CString(u"CustomerID"));
  EXPECT_EQ(relation.m_pSecondField->m_strName, CString(u"OrderID"));
  EXPECT_EQ(relation.m_ptFirstAnchor, (CPoint{250, 70}));
  EXPECT_EQ(relation.m_ptSecondAnchor, (CPoint{150, 60}));
  EXPECT_EQ(relation.m_nFirstAnchorLeft, 1);
  EXPECT_EQ(relation.m_nSecondAnchorLeft, 0);
  EXPECT_EQ(doc_.m_arrDimensions[0]->m_nType, 1);
  EXPECT_EQ(doc_.m_arrMeasures[1]->m_mapExpressions.GetCount(), 1);
  EXPECT_EQ(doc_.m_arrMeasures[1]->GetExpression(doc_.m_arrQueries[0]), CString(u"[Measures].[Amount]/2"));
  EXPECT_TRUE(doc_.m_bShowPreview);  // only the exact text hides the preview
}

TEST_F(ModelProjectFileTest, EmptyProjectMagicLoadsAndAnEmptyFileIsDamaged) {
  ASSERT_TRUE(Load(ProjectBytes().I32(0x21552221).Bytes()));
  ASSERT_EQ(doc_.m_arrQueries.GetSize(), 1);
  EXPECT_EQ(doc_.m_arrQueries[0]->m_strName, CString(u"Query1"));
  EXPECT_EQ(doc_.m_arrQueries[0]->GetIdentifier().GetLength(), 38);
  EXPECT_EQ(doc_.m_nCurrentQuery, 0);

  // The writer never leaves a file of 0 bytes: such a file was cut short.
  EXPECT_FALSE(Load({}));
  EXPECT_EQ(doc_.m_arrQueries.GetSize(), 0);
  EXPECT_EQ(TakeMessages(), std::vector<CString>{kNotValid});
}

TEST_F(ModelProjectFileTest, RefusedHeadersShowTheirMessageAndLeaveTheDocumentEmpty) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char16_t* message;
  };
  const Case cases[] = {
      {ProjectBytes().I32(0x0012FD68).I32(19).Bytes(), kNotValid},
      {ProjectBytes().I32(0x0012FD69).I32(9).Bytes(), u"Sorry, this Pelmaris project is no more supported in this version."},
      {ProjectBytes().I32(0x0012FD69).I32(20).Bytes(),
       u"This Pelmaris project is not supported. Please download and install the newest version of Pelmaris."},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(CString(each.message).ToUtf8());
    ASSERT_TRUE(Load(BuildProjectFixture()));
    EXPECT_FALSE(Load(each.bytes));
    EXPECT_EQ(doc_.m_arrQueries.GetSize(), 0);
    EXPECT_EQ(TakeMessages(), std::vector<CString>{each.message});
  }
  EXPECT_FALSE(doc_.LoadProjectFile(folder_.File("missing.cubproj")));
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(ModelProjectFileTest, EveryTruncationIsRefusedWithoutHalfLoading) {
  const auto full = BuildProjectFixture();
  for (size_t length = 1; length < full.size(); ++length) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(Load(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(length))));
    EXPECT_EQ(doc_.m_arrQueries.GetSize(), 0);
    EXPECT_EQ(doc_.m_arrDimensions.GetSize(), 0);
    EXPECT_EQ(TakeMessages(), std::vector<CString>{kNotValid});
  }
}

TEST_F(ModelProjectFileTest, DamagedReferencesAreRefused) {
  FixtureOptions unknown_field;
  int calls = 0;
  // The ninth identity the builder writes is the relation's first field; point it at nothing.
  unknown_field.identity = [&calls](int n) { return ++calls == 9 ? 777 : n; };
  auto bad_step = BuildProjectFixture();
  const auto good = BuildProjectFixture();
  EXPECT_FALSE(Load(BuildProjectFixture(unknown_field)));
  EXPECT_EQ(TakeMessages(), std::vector<CString>{kNotValid});

  // Turn the first step's type id (1, right after the count 7) into 9.
  const std::vector<uint8_t> marker = {7, 0, 0, 0, 1, 0, 0, 0};
  auto at = std::search(bad_step.begin(), bad_step.end(), marker.begin(), marker.end());
  ASSERT_NE(at, bad_step.end());
  at[4] = 9;
  EXPECT_FALSE(Load(bad_step));
  EXPECT_EQ(TakeMessages(), std::vector<CString>{kNotValid});

  auto negative_count = good;
  negative_count[8] = 0xFF;  // the query count becomes negative
  negative_count[9] = negative_count[10] = negative_count[11] = 0xFF;
  EXPECT_FALSE(Load(negative_count));
  EXPECT_EQ(TakeMessages(), std::vector<CString>{kNotValid});
  EXPECT_TRUE(Load(good));
}

// The fixture with the first stored string equal to from replaced by to (same length).
std::vector<uint8_t> WithStringReplaced(const std::u16string& from, const std::u16string& to) {
  auto bytes = BuildProjectFixture();
  auto utf16 = [](const std::u16string& text) {
    std::vector<uint8_t> units = {0xFF, 0xFE, 0xFF, static_cast<uint8_t>(text.size())};
    for (char16_t unit : text) {
      units.push_back(static_cast<uint8_t>(unit));
      units.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return units;
  };
  const auto old_bytes = utf16(from);
  const auto new_bytes = utf16(to);
  auto at = std::search(bytes.begin(), bytes.end(), old_bytes.begin(), old_bytes.end());
  EXPECT_NE(at, bytes.end());
  if (at != bytes.end()) std::copy(new_bytes.begin(), new_bytes.end(), at);
  return bytes;
}

TEST_F(ModelProjectFileTest, UnknownOperatorsAndNulCharactersInNamesAreRefused) {
  const std::pair<std::u16string, std::u16string> damages[] = {
      {u"is greater than", u"is bigger than!"},
      {u"equals", u"EQUALS"},
      {u"Orders", std::u16string(u"Ord\0rs", 6)},
      {u"dbo\nOrders", std::u16string(u"dbo\nOr\0ers", 10)},
      {u"OrderID", std::u16string(u"Order\0D", 7)},
      {u"Region", std::u16string(u"Reg\0on", 6)},
      {u"/data/orders.csv", std::u16string(u"/data/\0rders.csv", 16)},
  };
  for (const auto& [from, to] : damages) {
    SCOPED_TRACE(CString(from.c_str()).ToUtf8());
    EXPECT_FALSE(Load(WithStringReplaced(from, to)));
    EXPECT_EQ(doc_.m_arrQueries.GetSize(), 0);
    EXPECT_EQ(TakeMessages(), std::vector<CString>{kNotValid});
  }
  EXPECT_TRUE(Load(BuildProjectFixture()));
}

TEST_F(ModelProjectFileTest, CopyFromMakesAnIndependentQuery) {
  ASSERT_TRUE(Load(BuildProjectFixture()));
  const CQuery& source = *doc_.m_arrQueries[0];
  CQuery copy(&doc_, true);
  const CString identifier = copy.GetIdentifier();
  copy.CopyFrom(source, doc_.m_nFileVersion);
  EXPECT_EQ(copy.GetIdentifier(), identifier);
  EXPECT_NE(copy.GetIdentifier(), source.GetIdentifier());
  ASSERT_EQ(copy.m_arrTables.GetSize(), 2);
  EXPECT_NE(copy.m_arrTables[0], source.m_arrTables[0]);
  EXPECT_EQ(copy.m_arrTables[0]->m_pQuery, &copy);
  const CRelation& relation = *copy.m_arrRelations[0];
  EXPECT_EQ(relation.m_pFirstField, copy.m_arrTables[0]->m_arrFields[0]);
  EXPECT_EQ(relation.m_pSecondField, copy.m_arrTables[1]->m_arrFields[0]);
  EXPECT_EQ(copy.m_criterias[0]->m_pField, copy.m_arrTables[0]->m_arrFields[1]);
  EXPECT_NE(copy.m_arrTables[0]->m_arrFields[1]->m_arrTransformations[0],
            source.m_arrTables[0]->m_arrFields[1]->m_arrTransformations[0]);
}

}  // namespace

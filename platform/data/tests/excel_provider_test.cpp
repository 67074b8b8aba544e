#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/data/ado_types.h"
#include "platform/data/catalog.h"
#include "platform/data/connection.h"
#include "platform/data/ole_date.h"
#include "platform/data/tests/dialect_trials.h"
#include "platform/data/tests/temp_folder.h"
#include "platform/data/tests/xls_writer.h"

namespace pelmaris::data {
namespace {

using testing::XlsDate;
using testing::XlsWriter;

class ExcelProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const double may3 = SerialFromParts({2004, 5, 3, 0, 0, 0});
    XlsWriter::Write((folder_.path() / "book.xls").string(),
                     {{u"Sales",
                       {{u"Region", u"Amount", u"Day"},
                        {u"North", 10.5, XlsDate{may3}},
                        {u"South", std::monostate{}, XlsDate{may3 + 1}},
                        {u"East", 7.0, std::monostate{}}}},
                      {u"My Regions", {{u"Region", u"Manager"}, {u"North", u"Ann"}, {u"East", u"Bob"}}}});
    // The link's connection string, with the path as the designer inserts it.
    connection_.Open(CString(u"Provider=Microsoft.Jet.OLEDB.4.0;Extended Properties=\"Excel 8.0;HDR=Yes\";Data Source=" +
                             folder_.text() + u"/book.xls;"));
  }

  testing::TempFolder folder_;
  Connection connection_;
};

TEST_F(ExcelProviderTest, SheetsAreTablesWithTypedColumns) {
  Catalog catalog;
  catalog.SetActiveConnection(&connection_);
  ASSERT_EQ(catalog.TableCount(), 2);
  EXPECT_EQ(catalog.GetTable(0).name, CString(u"Sales$"));
  EXPECT_EQ(catalog.GetTable(1).name, CString(u"'My Regions$'"));
  EXPECT_EQ(catalog.GetTable(0).type, CString(u"TABLE"));
  const auto columns = catalog.GetColumns(catalog.GetTable(u"sales$"));
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0].name, CString(u"Region"));
  EXPECT_EQ(columns[0].type, adVarWChar);
  EXPECT_EQ(columns[1].type, adDouble);
  EXPECT_EQ(columns[2].type, adDate);

  auto rs = connection_.Execute(u"select * from [Sales$]");
  EXPECT_EQ(rs->GetField(u"Amount").Value(), core::Variant(10.5));
  EXPECT_EQ(rs->GetField(u"Day").Value(), core::Variant::Date(SerialFromParts({2004, 5, 3, 0, 0, 0})));
  rs->MoveNext();
  EXPECT_TRUE(rs->GetField(u"Amount").Value().IsNull());
  rs->MoveNext();
  EXPECT_TRUE(rs->GetField(u"Day").Value().IsNull());
  rs->MoveNext();
  EXPECT_TRUE(rs->IsEOF());
}

TEST_F(ExcelProviderTest, JoinsSheetsThroughTheEngine) {
  auto rs = connection_.Execute(u"SELECT T2.[Manager], T1.[Amount] FROM [Sales$] T1 INNER JOIN ['My Regions$'] T2 ON "
                                u"T1.[Region] = T2.[Region] WHERE T1.[Day] >= DATESERIAL(2004,5,3) ORDER BY 1");
  ASSERT_FALSE(rs->IsEOF());
  EXPECT_EQ(rs->GetField(0).Value(), core::Variant(u"Ann"));
  rs->MoveNext();
  EXPECT_TRUE(rs->IsEOF());
}

// An Excel table keeps the double-quote style when it is linked; its statements and the
// dialect trials run as on the other styles.
TEST_F(ExcelProviderTest, DoubleQuotedNamesAndDialectTrials) {
  auto rs = connection_.Execute(u"SELECT \"Sales$\".\"Amount\" FROM \"Sales$\" WHERE \"Sales$\".\"Region\"='North'");
  ASSERT_FALSE(rs->IsEOF());
  EXPECT_EQ(rs->GetField(0).Value(), core::Variant(10.5));
  const auto styles = testing::AcceptedQuotingStyles(connection_, u"", u"Sales$");
  ASSERT_GE(styles.size(), 3u);
  EXPECT_EQ(std::vector<int>(styles.begin(), styles.begin() + 3), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(testing::FirstDateLiteralStyle(connection_, 0, u"", u"Sales$"), 6);
}

TEST(ExcelProviderErrors, NotAWorkbook) {
  testing::TempFolder folder;
  folder.WriteBytes("fake.xls", "plain text");
  for (const char16_t* name : {u"/fake.xls", u"/missing.xls"}) {
    Connection connection;
    try {
      connection.Open(CString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.text() + name +
                              u";Extended Properties=\"Excel 8.0;HDR=Yes\""));
      FAIL() << "no error";
    } catch (const _com_error& error) {
      EXPECT_NE(error.Description().Str().find(u"Cannot open the workbook"), std::u16string::npos);
    }
  }
}

}  // namespace
}  // namespace pelmaris::data

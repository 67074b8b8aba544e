// No tool on this machine writes Access files, so the provider is tested on its mapping and
// on files it must refuse; reading real tables goes through the same streaming and SQL path
// as the other file providers.
#include "platform/data/access_provider.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/data/ado_types.h"
#include "platform/data/connection.h"
#include "platform/data/tests/temp_folder.h"

namespace pelmaris::data {
namespace {

// mdbtools' numbering of column and object types (values of the Access file format).
enum { MDB_BOOL = 1, MDB_BYTE, MDB_INT, MDB_LONGINT, MDB_MONEY, MDB_FLOAT, MDB_DOUBLE, MDB_DATETIME, MDB_BINARY,
       MDB_TEXT, MDB_OLE, MDB_MEMO, MDB_NUMERIC = 0x10 };
enum { MDB_FORM = 0, MDB_TABLE, MDB_QUERY = 5, MDB_LINKED_TABLE, MDB_MODULE };

TEST(AccessProviderTest, ColumnTypesMapToAdo) {
  const std::pair<int, int> cases[] = {
      {MDB_BOOL, adBoolean},   {MDB_BYTE, adUnsignedTinyInt}, {MDB_INT, adSmallInt}, {MDB_LONGINT, adInteger},
      {MDB_MONEY, adCurrency}, {MDB_FLOAT, adSingle},         {MDB_DOUBLE, adDouble}, {MDB_DATETIME, adDate},
      {MDB_TEXT, adVarWChar},  {MDB_MEMO, adLongVarWChar},    {MDB_NUMERIC, adNumeric}, {MDB_OLE, adLongVarBinary},
  };
  for (const auto& [mdb_type, ado_type] : cases) {
    SCOPED_TRACE(mdb_type);
    EXPECT_EQ(AccessColumnType(mdb_type), ado_type);
  }
}

TEST(AccessProviderTest, CatalogTypeTexts) {
  struct Case {
    int object_type;
    bool system;
    std::u16string expected;
  };
  const Case cases[] = {
      {MDB_TABLE, false, u"TABLE"},        {MDB_TABLE, true, u"SYSTEM TABLE"}, {MDB_LINKED_TABLE, false, u"LINK"},
      {MDB_QUERY, false, u"VIEW"},         {MDB_FORM, false, u""},             {MDB_MODULE, false, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object_type);
    EXPECT_EQ(AccessTableType(c.object_type, c.system), c.expected);
  }
}

TEST(AccessProviderTest, RefusesMissingAndForeignFiles) {
  testing::TempFolder folder;
  folder.WriteBytes("fake.mdb", std::string(4096, 'x'));
  for (const char16_t* name : {u"/fake.mdb", u"/missing.mdb"}) {
    SCOPED_TRACE(CString(name).ToUtf8());
    Connection connection;
    try {
      connection.Open(CString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.text() + name + u";"));
      FAIL() << "no error";
    } catch (const _com_error& error) {
      EXPECT_NE(error.Description().Str().find(u"Could not find or open the database file"), std::u16string::npos)
          << error.Description().ToUtf8();
    }
  }
}

}  // namespace
}  // namespace pelmaris::data

// Another layer plugs its provider in by name (the OLAP engine does so for MSOLAP).
#include <gtest/gtest.h>

#include "platform/data/ado_types.h"
#include "platform/data/connection.h"
#include "platform/data/data_error.h"

namespace pelmaris::data {
namespace {

class EchoSession : public ProviderSession {
 public:
  explicit EchoSession(std::u16string source) : source_(std::move(source)) {}
  std::unique_ptr<RowSource> Execute(const std::u16string& sql) override {
    auto rows = std::make_unique<MemoryRowSource>(std::vector<ColumnInfo>{{u"Text", adVarWChar, 0}});
    rows->AddRow({core::Variant(CString(source_ + u"|" + sql))});
    return rows;
  }
  std::unique_ptr<RowSource> OpenSchema(int, const std::vector<core::Variant>&) override {
    ThrowDataError(kErrSchemaNotSupported, u"no schemas");
  }

 private:
  std::u16string source_;
};

TEST(ProviderRegistryTest, RegisteredProviderIsFoundIgnoringCase) {
  RegisterProvider(u"Echo.Provider.2", [](const ConnectionString& settings, const std::u16string&, const std::u16string&) {
    return std::make_unique<EchoSession>(settings.GetOr(u"Data Source"));
  });
  Connection connection;
  connection.Open(u"PROVIDER=echo.provider.2; DATA SOURCE=/cubes/sales.cub");
  auto rs = connection.Execute(u"SELECT 1");
  EXPECT_EQ(rs->GetField(0).Value(), core::Variant(u"/cubes/sales.cub|SELECT 1"));
  EXPECT_THROW(connection.OpenSchema(adSchemaTables), _com_error);
  connection.Close();
  EXPECT_THROW(connection.Execute(u"SELECT 1"), _com_error);  // closed
}

}  // namespace
}  // namespace pelmaris::data

// Numbers a Double would round, read from real servers: money as Currency in whatever form the
// server writes it, and DECIMAL values that no Decimal holds failing only the read that needs
// them.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/data/ado_types.h"
#include "platform/data/connection.h"
#include "platform/data/ole_date.h"
#include "platform/data/tests/server_peers_test_base.h"

namespace pelmaris::data {
namespace {

CString Utf16(const std::string& text) { return CString(text); }

// The description of the error that reading the value raises; empty when it raises none.
std::u16string ReadError(const Recordset& rs, int column) {
  try {
    rs.GetField(column).Value();
  } catch (const _com_error& error) {
    return error.Description().Str();
  }
  return {};
}

class OdbcNumbersTest : public testing::ServerPeersTestBase {
 protected:
  static void SetUpTestSuite() { StartServers({"pl_PL"}); }
};

// PostgreSQL writes money in the form of its lc_monetary ("-$1,234.50", "-1 234,50 zł"); each
// amount comes back as the Currency of its digits. One beyond Currency's range fails its read,
// naming the column and the amount, and leaves the rest of its row and the next rows readable.
TEST_F(OdbcNumbersTest, MoneyArrivesAsCurrencyInEveryFormOfTheServer) {
  Connection setup;
  setup.Open(CString(postgres_->SocketConnectionString()));
  for (const char16_t* sql : {u"DROP TABLE IF EXISTS kasa", u"CREATE TABLE kasa (id integer, kwota money)",
                              u"INSERT INTO kasa VALUES (1, '922337203685477.58'), (2, '-922337203685477.58'), "
                              u"(3, '0.07'), (4, NULL), (5, '92233720368547758.07'), (6, '-1234567.89')"}) {
    setup.Execute(sql);
  }
  const std::optional<std::int64_t> expected[] = {9223372036854775800, -9223372036854775800, 700, std::nullopt, 0,
                                                  -12345678900};
  for (const char* driver : {"PostgreSQL Unicode", "PostgreSQL ANSI"}) {
    for (const char* form : {"C", "pl_PL.UTF-8"}) {
      SCOPED_TRACE(std::string(driver) + " " + form);
      Connection connection;
      connection.Open(CString(postgres_->SocketConnectionString("postgres", driver)));
      connection.Execute(Utf16(std::string("SET lc_monetary TO '") + form + "'"));
      auto rs = connection.Execute(u"SELECT id, kwota FROM kasa ORDER BY id");
      EXPECT_EQ(rs->GetField(1).Type(), adCurrency);
      for (int id = 1; id <= 6; ++id, rs->MoveNext()) {
        ASSERT_FALSE(rs->IsEOF());
        EXPECT_EQ(rs->GetField(0).Value(), core::Variant(id));
        if (id == 5) {
          EXPECT_EQ(ReadError(*rs, 1),
                    u"The column \"kwota\" holds 92233720368547758.07, which the Currency type cannot hold: it keeps "
                    u"amounts from -922337203685477.5808 to 922337203685477.5807.");
          continue;
        }
        const auto& value = rs->GetField(1).Value();
        if (!expected[id - 1]) {
          EXPECT_TRUE(value.IsNull());
          continue;
        }
        ASSERT_EQ(value.Type(), core::VarType::Currency) << id;
        EXPECT_EQ(value.GetCurrency(), *expected[id - 1]) << id;
      }
    }
  }
}

// A DECIMAL value no Decimal holds, in the first row: the statement runs and the row is fetched,
// as linking a table needs; only reading that value fails, each time, naming the column and the
// value as the server wrote it. The other values of the row and the next row read as ever.
TEST_F(OdbcNumbersTest, ADecimalNoDecimalHoldsFailsOnlyItsOwnRead) {
  struct Source {
    std::string label;
    std::u16string connection;
    const char16_t* number_type;
    const char16_t* written;  // 1e40 as the server writes it
  };
  const Source sources[] = {
      {"PostgreSQL", postgres_->SocketConnectionString(), u"numeric", u"10000000000000000000000000000000000000000"},
      {"MariaDB", Utf16(mariadb_->DriverConnectionString()).Str(), u"decimal(65,1)",
       u"10000000000000000000000000000000000000000.0"},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.label);
    Connection connection;
    connection.Open(CString(source.connection));
    connection.Execute(u"DROP TABLE IF EXISTS wielkie");
    connection.Execute(CString(u"CREATE TABLE wielkie (id integer, n ") + source.number_type + u", d date)");
    connection.Execute(u"INSERT INTO wielkie VALUES (1, 1e40, '2004-05-03'), (2, 1.5, NULL)");
    auto rs = connection.Execute(u"SELECT * FROM wielkie ORDER BY id");
    EXPECT_EQ(rs->GetField(1).Type(), adNumeric);
    EXPECT_EQ(rs->GetField(0).Value(), core::Variant(1));
    const std::u16string message = u"The column \"n\" holds " + std::u16string(source.written) +
                                   u", which the Decimal type cannot hold: it keeps numbers of up to 28 or 29 "
                                   u"significant digits.";
    EXPECT_EQ(ReadError(*rs, 1), message);
    EXPECT_EQ(ReadError(*rs, 1), message);
    EXPECT_EQ(rs->GetField(2).Value(), core::Variant::Date(SerialFromParts({2004, 5, 3, 0, 0, 0})));
    rs->MoveNext();
    const auto& fraction = rs->GetField(1).Value();
    ASSERT_EQ(fraction.Type(), core::VarType::Decimal);
    EXPECT_EQ(fraction.GetDecimal().ToText(), "1.5");
  }
}

// MariaDB's unsigned integers up to their largest values: each keeps its digits in the unsigned
// subtype of its width; the signed BIGINT beside them keeps its sign.
TEST_F(OdbcNumbersTest, UnsignedIntegersKeepTheirWholeRange) {
  Connection connection;
  connection.Open(Utf16(mariadb_->DriverConnectionString()));
  connection.Execute(u"DROP TABLE IF EXISTS liczniki");
  connection.Execute(u"CREATE TABLE liczniki (id INT, big BIGINT UNSIGNED, i INT UNSIGNED, s SMALLINT UNSIGNED, "
                     u"t TINYINT UNSIGNED, signed_big BIGINT)");
  connection.Execute(u"INSERT INTO liczniki VALUES (1, 18446744073709551615, 4294967295, 65535, 255, "
                     u"-9223372036854775808), (2, 9223372036854775808, 2147483648, 32768, 128, -1), "
                     u"(3, NULL, NULL, NULL, NULL, NULL)");
  auto rs = connection.Execute(u"SELECT big, i, s, t, signed_big FROM liczniki ORDER BY id");
  const int types[] = {adUnsignedBigInt, adUnsignedInt, adUnsignedSmallInt, adUnsignedTinyInt, adBigInt};
  for (int column = 0; column < 5; ++column) EXPECT_EQ(rs->GetField(column).Type(), types[column]) << column;
  const core::Variant rows[][5] = {
      {core::Variant(18446744073709551615ull), core::Variant(4294967295u), core::Variant(std::uint16_t{65535}),
       core::Variant(std::uint8_t{255}), core::Variant(static_cast<long long>(INT64_MIN))},
      {core::Variant(9223372036854775808ull), core::Variant(2147483648u), core::Variant(std::uint16_t{32768}),
       core::Variant(std::uint8_t{128}), core::Variant(-1ll)},
  };
  for (const auto& row : rows) {
    ASSERT_FALSE(rs->IsEOF());
    for (int column = 0; column < 5; ++column) EXPECT_EQ(rs->GetField(column).Value(), row[column]) << column;
    rs->MoveNext();
  }
  for (int column = 0; column < 5; ++column) EXPECT_TRUE(rs->GetField(column).Value().IsNull()) << column;
}

}  // namespace
}  // namespace pelmaris::data

#pragma once
// A facts table of 19-digit ids, Decimal amounts and Double thirds, the cube project over it,
// and what the cube holds of it: for the tests that build it from every kind of source.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "designer/cube_build/tests/build_fixtures.h"
#include "platform/core/tests/compiled_locales.h"
#include "platform/data/tests/postgres_server.h"

// Ids of 19 digits (one Double stands for several of them), Decimal amounts and Double ratios
// of the facts table, one level of the ids and a measure of each number column.
inline std::unique_ptr<CTarnwickDoc> MakeNumbersProject(const CString& connection_string, int32_t amount_type,
                                                        int quote_style = 0) {
  auto doc = std::make_unique<CTarnwickDoc>();
  CQuery* query = AddQuery(*doc, u"Numbers");
  CTable* facts = AddTable(*query, u"facts", quote_style);
  facts->m_strConnectionString = connection_string;
  AddField(*facts, u"id", kAdBigInt);
  AddField(*facts, u"amount", amount_type);
  AddField(*facts, u"ratio", kAdDouble);
  AddLevel(*AddDimension(*doc, u"Id"), u"Id", query, u"{facts}.{id}", kTypeClassNumeric);
  AddMeasure(*doc, u"Amount", u"Sum", query, u"{facts}.{amount}");
  AddMeasure(*doc, u"Ratio", u"Sum", query, u"{facts}.{ratio}");
  return doc;
}

inline constexpr int kKeyCount = 25;
inline constexpr unsigned long long kFirstKey = 1234567890123456789;

// The rows of the facts table, in falling key order so that the cube must sort them: amounts
// of more digits than CStr writes, each a Double exactly (so sums of them are too), and thirds.
inline std::string NumbersInsert(unsigned long long first_key = kFirstKey) {
  std::string sql = "INSERT INTO facts VALUES ";
  for (int i = kKeyCount - 1; i >= 0; --i) {
    sql += "(" + std::to_string(first_key + i) + ", " + std::to_string(12345678901234 + i) + ".625, " +
           std::to_string(i + 1) + "e0 / 3)" + (i ? "," : ";");
  }
  return sql;
}

// Starts server holding the facts table of NumbersInsert, its amounts NUMERIC(38,10); empty, or
// why it could not.
inline std::string StartWithNumbers(pelmaris::data::testing::PostgresServer& server) {
  if (std::string why = server.Start(); !why.empty()) return why;
  const std::string sql =
      "CREATE TABLE facts (id BIGINT, amount NUMERIC(38,10), ratio DOUBLE PRECISION); " + NumbersInsert();
  return server.Psql("postgres", sql) == 0 ? "" : "the facts table could not be made";
}

struct CubeNumbers {
  std::vector<std::string> members;
  std::vector<double> amounts, ratios;
  double total = 0;
};

// Each Id member's name and cells, and the total amount, as the cube holds them.
inline CubeNumbers ReadNumbersCube(const TempFolder& folder, const CString& cube) {
  const auto [exit_code, output] = RunScript(
      folder, "Set cn = CreateObject(\"ADODB.Connection\")\r\ncn.Open \"PROVIDER=MSOLAP.2; DATA SOURCE=" + cube.ToUtf8() +
                  "\"\r\nSet cs = CreateObject(\"ADOMD.Cellset\")\r\n"
                  "cs.Open \"SELECT {[Measures].[Amount],[Measures].[Ratio]} ON COLUMNS, {[Id].[Id].Members} ON ROWS "
                  "FROM [numbers]\", cn\r\n"
                  "For i = 0 To cs.Axes(1).Positions.Count - 1\r\n"
                  "  WScript.Echo cs.Axes(1).Positions(i).Members(0).Name & \" \" & RoundTripText(cs.Item(2 * i).Value) "
                  "& \" \" & RoundTripText(cs.Item(2 * i + 1).Value)\r\n"
                  "Next\r\nSet total = CreateObject(\"ADOMD.Cellset\")\r\n"
                  "total.Open \"SELECT {[Measures].[Amount]} ON COLUMNS FROM [numbers]\", cn\r\n"
                  "WScript.Echo RoundTripText(total.Item(0).Value)\r\n");
  EXPECT_EQ(exit_code, 0) << output;
  CubeNumbers numbers;
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find('\r')));
  if (lines.empty()) return numbers;
  numbers.total = std::strtod(lines.back().c_str(), nullptr);
  lines.pop_back();
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    std::string member, amount, ratio;
    fields >> member >> amount >> ratio;
    numbers.members.push_back(member);
    numbers.amounts.push_back(std::strtod(amount.c_str(), nullptr));
    numbers.ratios.push_back(std::strtod(ratio.c_str(), nullptr));
  }
  return numbers;
}

// Every key its own member, in key order, and every number the very Double of the source (of
// a source whose driver keeps them: SQLite's ODBC driver hands its REALs over with 15 digits).
inline void ExpectEveryDigit(const CubeNumbers& numbers, bool exact_numbers, unsigned long long first_key = kFirstKey) {
  ASSERT_EQ(numbers.members.size(), static_cast<std::size_t>(kKeyCount));
  for (int i = 0; i < kKeyCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(numbers.members[i], std::to_string(first_key + i));
    EXPECT_NEAR(numbers.amounts[i], 12345678901234.625 + i, 0.05);
    if (!exact_numbers) continue;
    EXPECT_EQ(numbers.amounts[i], 12345678901234.625 + i);
    EXPECT_EQ(numbers.ratios[i], (i + 1) / 3.0);
  }
}

// LOCPATH, LC_ALL and LANG of a child process in pl_PL.UTF-8 (comma decimals), compiled into
// the folder, so the machine need not have it; empty when it cannot be compiled.
inline std::vector<std::pair<CString, CString>> PolishLocale(const TempFolder& folder) {
  const std::filesystem::path locales = folder.Path() / "locales";
  if (!pelmaris::testing::CompileLocale(locales, "pl_PL")) return {};
  return {{u"LOCPATH", CString(locales.string())}, {u"LC_ALL", u"pl_PL.UTF-8"}, {u"LANG", u"pl_PL.UTF-8"}};
}

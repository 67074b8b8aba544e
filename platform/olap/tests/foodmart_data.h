#pragma once
// The FoodMart CSVs of the shared test data, for the tests that check the cube engine's
// figures against SQLite: the 1997 sales joined to their product class, store and day, and a
// CSV loaded into SQLite as a table of texts.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/olap/tests/olap_test_support.h"

namespace pelmaris::olap::testing {

inline const std::filesystem::path kFoodMartFolder = std::filesystem::path(PELMARIS_FOODMART_DIR);

inline Csv ReadFoodMartCsv(const std::string& table) { return ReadCsv(kFoodMartFolder / (table + ".csv")); }

struct FoodMartCsvs {
  Csv product = ReadFoodMartCsv("product");
  Csv product_class = ReadFoodMartCsv("product_class");
  Csv store = ReadFoodMartCsv("store");
  Csv time = ReadFoodMartCsv("time_by_day");
  Csv sales = ReadFoodMartCsv("sales_fact_1997");

  // Calls visit(sale, product_class_row, store_row, time_row) for every sale, in file order.
  template <class Visit>
  void ForEachSale(Visit&& visit) const {
    std::map<std::string, const CsvRow*> class_of, product_of, store_of, time_of;
    for (const auto& row : product_class.rows) class_of[product_class.At(row, "product_class_id")] = &row;
    for (const auto& row : product.rows) product_of[product.At(row, "product_id")] = &row;
    for (const auto& row : store.rows) store_of[store.At(row, "store_id")] = &row;
    for (const auto& row : time.rows) time_of[time.At(row, "time_id")] = &row;
    for (const auto& sale : sales.rows) {
      const CsvRow& product_row = *product_of.at(sales.At(sale, "product_id"));
      visit(sale, *class_of.at(product.At(product_row, "product_class_id")), *store_of.at(sales.At(sale, "store_id")),
            *time_of.at(sales.At(sale, "time_id")));
    }
  }
};

// CREATE TABLE `table` with the CSV's columns, filled with its rows as texts.
inline void LoadSqliteTable(sqlite3* db, const std::string& table, const Csv& csv) {
  std::vector<std::string> names(csv.column.size());
  for (const auto& [column, index] : csv.column) names[index] = column;
  std::string create = "CREATE TABLE " + table + "(", insert = "INSERT INTO " + table + " VALUES(";
  for (std::size_t i = 0; i < names.size(); ++i) {
    create += (i ? "," : "") + names[i];
    insert += i ? ",?" : "?";
  }
  ASSERT_EQ(sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  for (const auto& row : csv.rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      sqlite3_bind_text(statement, static_cast<int>(i + 1), row[i].c_str(), -1, SQLITE_TRANSIENT);
    }
    sqlite3_step(statement);
    sqlite3_reset(statement);
  }
  sqlite3_finalize(statement);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

}  // namespace pelmaris::olap::testing

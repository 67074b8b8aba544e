#pragma once
// The sample cube built as the demo builds it (the sample project's program, then the designer's
// unattended build, run as processes without a display: the designer's model has classes named
// like the browser's own), and SQLite over the same CSV files, for tests that check what the
// browser shows against SQLite's sums.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/core/process.h"
#include "platform/olap/tests/foodmart_data.h"
#include "platform/olap/tests/olap_test_support.h"

namespace browser_test {

// Writes the sample project over the CSV files of data_folder into folder and builds its cube
// there (sales.cub, its log build.log); the first failing step's exit code, else the build's
// (102: built, with the warnings the sample project always gives).
inline int BuildSampleCube(const std::filesystem::path& data_folder, const std::filesystem::path& folder) {
  const auto run = [](std::vector<CString> argv) {
    pelmaris::core::ProcessOptions options;
    options.argv = std::move(argv);
    options.environment = {{u"DISPLAY", u""}};
    pelmaris::core::Process program;
    return program.Start(options) ? program.Wait() : -1;
  };
  const CString bin = CString(PELMARIS_BIN_DIR);
  const CString project = CString((folder / "sales.cubproj").string());
  const int made = run({bin + u"/make_foodmart_sample", CString(data_folder.string()), project});
  if (made != 0) return made;
  return run({bin + u"/tarnwick", u"/build", project, u"/log:" + CString((folder / "build.log").string())});
}

class FoodMartSample {
 public:
  // Builds the cube in a fresh folder and loads the named tables of the sample into SQLite.
  explicit FoodMartSample(std::initializer_list<const char*> tables) {
    namespace olap_testing = pelmaris::olap::testing;
    build_exit_ = BuildSampleCube(olap_testing::kFoodMartFolder, folder_.Path());
    sqlite3_open(":memory:", &db_);
    for (const char* table : tables) olap_testing::LoadSqliteTable(db_, table, olap_testing::ReadFoodMartCsv(table));
  }
  ~FoodMartSample() { sqlite3_close(db_); }
  FoodMartSample(const FoodMartSample&) = delete;
  FoodMartSample& operator=(const FoodMartSample&) = delete;

  // The unattended build's exit code (102: built, with warnings) and its log.
  int BuildExit() const { return build_exit_; }
  std::string BuildLog() const {
    std::ifstream in(folder_ / "build.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  CString Cube() const { return CString((folder_ / "sales.cub").string()); }

  // key -> value rows of a query whose first column is the key and second the value.
  std::map<std::string, double> Sql(const std::string& sql) const {
    std::map<std::string, double> cells;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      cells[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] = sqlite3_column_double(statement, 1);
    }
    sqlite3_finalize(statement);
    return cells;
  }

 private:
  pelmaris::olap::testing::TempFolder folder_;
  int build_exit_ = -1;
  sqlite3* db_ = nullptr;
};

}  // namespace browser_test

// Reads a 1,000,000-row, 10-column CSV through the text provider's streaming path (every
// value converted to its Variant) and compares with the sqlite3 command-line tool importing
// the same file. Target: at least 1,000,000 rows/s on one core.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/common/bench_support.h"
#include "platform/data/connection.h"

namespace {

namespace fs = std::filesystem;
using pelmaris::bench::Clock;
using pelmaris::bench::SecondsSince;

constexpr int kRows = 1'000'000;

void WriteFile(const fs::path& folder) {
  std::ofstream out(folder / "bench.csv", std::ios::binary);
  out << "id,store,product,region,units,price,amount,discount,channel,note\r\n";
  char line[256];
  for (int row = 0; row < kRows; ++row) {
    const int length = std::snprintf(line, sizeof line, "%d,%d,P%05d,\"Region %d\",%d,%.2f,%.3f,%d,%s,\"n, %d\"\r\n",
                                     row, row % 97, row % 5000, row % 13, row % 17, (row % 1000) / 7.0,
                                     (row % 77777) / 3.0, row % 3, (row & 1) ? "web" : "shop", row % 11);
    out.write(line, length);
  }
  std::ofstream(folder / "schema.ini")
      << "[bench.csv]\r\nFormat=CSVDelimited\r\nColNameHeader=True\r\nCharacterSet=ANSI\r\n"
         "Col1=\"id\" Long\r\nCol2=\"store\" Long\r\nCol3=\"product\" Text\r\nCol4=\"region\" Text\r\n"
         "Col5=\"units\" Long\r\nCol6=\"price\" Double\r\nCol7=\"amount\" Double\r\nCol8=\"discount\" Long\r\n"
         "Col9=\"channel\" Text\r\nCol10=\"note\" Text\r\n";
}

// The cube build's data file: UTF-16 with BOM, every field quoted and ended by ";".
void WriteCubeFile(const fs::path& folder) {
  std::string bytes = "\xFF\xFE";
  char line[256];
  for (int row = 0; row < kRows; ++row) {
    const int length = std::snprintf(line, sizeof line,
                                     "\"%d\";\"Store %d\";\"P%05d\";\"Region %d\";\"%d\";\"%.2f\";\"%.3f\";\"%d\";\"%s\";\"%d\";\r\n",
                                     1997 + row % 3, row % 97, row % 5000, row % 13, row % 17, (row % 1000) / 7.0,
                                     (row % 77777) / 3.0, row % 3, (row & 1) ? "web" : "shop", row % 11);
    for (int i = 0; i < length; ++i) {
      bytes += line[i];
      bytes += '\0';
    }
  }
  std::ofstream(folder / "cube.txt", std::ios::binary) << bytes;
  std::ofstream(folder / "schema.ini")
      << "[cube.txt]\r\nFormat=Delimited(;)\r\nColNameHeader=False\r\nMaxScanRows=25\r\nCharacterSet=UNICODE\r\n"
         "Col1=\"C0_0_Year_name\" Double\r\nCol2=\"C1_0_Store_name\" Text\r\nCol3=\"C2_0_Product_name\" Text\r\n"
         "Col4=\"C3_0_Region_name\" Text\r\nCol5=\"C0_Units\" Double\r\nCol6=\"C1_Price\" Double\r\n"
         "Col7=\"C2_Amount\" Double\r\nCol8=\"C3_Discount\" Double\r\nCol9=\"C4_0_Channel_name\" Text\r\n"
         "Col10=\"C4_Note\" Double\r\n";
}

double ProviderSeconds(const fs::path& folder, const char16_t* sql, long long& rows, double& checksum) {
  using pelmaris::data::Connection;
  const auto start = Clock::now();
  Connection connection;
  connection.Open(CString(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.u16string() +
                          u";Extended Properties=text"));
  auto rs = connection.Execute(sql);
  const int fields = rs->FieldCount();
  for (; !rs->IsEOF(); rs->MoveNext(), ++rows) {
    for (int i = 0; i < fields; ++i) {
      const auto& value = rs->GetField(i).Value();
      if (value.Type() == pelmaris::core::VarType::R8) checksum += value.GetR8();
    }
  }
  return SecondsSince(start);
}

double SqliteSeconds(const fs::path& folder) {
  const std::string command = "sqlite3 :memory: -cmd '.mode csv' '.import " + (folder / "bench.csv").string() +
                              " t' 'select count(*) from t;' >/dev/null";
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = SecondsSince(start);
  return status == 0 ? seconds : -1;
}

}  // namespace

int main() {
  const pelmaris::bench::ScratchFolder scratch("text_bench");
  const fs::path& folder = scratch.Path();
  WriteFile(folder);
  long long rows = 0;
  double checksum = 0;
  const double seconds = ProviderSeconds(folder, u"SELECT * FROM [bench.csv]", rows, checksum);
  std::printf("text provider, CSV: %lld rows x 10 columns in %.3f s = %.0f rows/s (target >= 1000000; checksum %.1f)\n",
              rows, seconds, rows / seconds, checksum);
  WriteCubeFile(folder);
  long long cube_rows = 0;
  const double cube_seconds = ProviderSeconds(folder, u"SELECT * FROM [cube.txt] as Cube", cube_rows, checksum);
  std::printf("text provider, UTF-16 cube.txt: %lld rows x 10 columns in %.3f s = %.0f rows/s\n", cube_rows,
              cube_seconds, cube_rows / cube_seconds);
  if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) {
    std::printf("sqlite3 command-line tool is missing: no ratio\n");
  } else {
    const double sqlite_seconds = SqliteSeconds(folder);
    if (sqlite_seconds < 0) {
      std::printf("sqlite3 import failed: no ratio\n");
    } else {
      std::printf("sqlite3 .import of the same file: %.3f s; provider is %.2fx its speed\n", sqlite_seconds,
                  sqlite_seconds / seconds);
    }
  }
  return 0;
}

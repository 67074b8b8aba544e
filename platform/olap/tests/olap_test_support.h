#pragma once
// Shared by the cube engine's tests: a temporary folder and rows held in memory.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/olap/cube_builder.h"
#include "platform/olap/cube_model.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap::testing {

class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("pelmaris_olap_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

class VectorSource : public CubeRowSource {
 public:
  VectorSource(std::vector<std::u16string> columns, std::vector<std::vector<std::u16string>> rows)
      : columns_(std::move(columns)), rows_(std::move(rows)) {}
  const std::vector<std::u16string>& ColumnNames() const override { return columns_; }
  bool Next(std::vector<std::u16string_view>& fields) override {
    if (next_ == rows_.size()) return false;
    fields.assign(rows_[next_].begin(), rows_[next_].end());
    ++next_;
    return true;
  }

 private:
  std::vector<std::u16string> columns_;
  std::vector<std::vector<std::u16string>> rows_;
  std::size_t next_ = 0;
};

// Builds the cube into folder/name and opens it.
inline std::shared_ptr<const Cube> BuildAndOpen(const TempFolder& folder, std::u16string_view create_cube,
                                                std::u16string_view insert_into, CubeRowSource& rows,
                                                const std::string& name = "test.cub") {
  CubeContent content = BuildCubeContent(ParseCreateCube(create_cube), ParseInsertInto(insert_into), rows);
  WriteCubeFile(content, folder / name);
  return Cube::Open(folder / name);
}

// Names of members in member order, for compact expectations.
inline std::vector<std::u16string> MemberNames(const Dimension& dim) {
  std::vector<std::u16string> names;
  for (MemberId id = 0; id < dim.MemberCount(); ++id) names.emplace_back(dim.MemberName(id));
  return names;
}

using CsvRow = std::vector<std::string>;

// A comma-separated file with a header line; fields may be quoted ("" inside).
struct Csv {
  std::map<std::string, std::size_t> column;
  std::vector<CsvRow> rows;
  const std::string& At(const CsvRow& row, const std::string& name) const { return row.at(column.at(name)); }
};

inline CsvRow SplitCsvLine(const std::string& line) {
  CsvRow fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char ch = line[i];
    if (quoted) {
      if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (ch == '"') {
        quoted = false;
      } else {
        fields.back() += ch;
      }
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == ',') {
      fields.emplace_back();
    } else if (ch != '\r') {
      fields.back() += ch;
    }
  }
  return fields;
}

inline Csv ReadCsv(const std::filesystem::path& path) {
  std::ifstream in(path);
  Csv csv;
  std::string line;
  std::getline(in, line);
  CsvRow header = SplitCsvLine(line);
  for (std::size_t i = 0; i < header.size(); ++i) csv.column[header[i]] = i;
  while (std::getline(in, line)) {
    if (line.empty() || line == "\r") continue;
    csv.rows.push_back(SplitCsvLine(line));
    csv.rows.back().resize(header.size());
  }
  return csv;
}

// Text as the cube script's streams write it: UTF-16LE after a byte-order mark, fields as
// WriteField writes them ("value";).
class Utf16Writer {
 public:
  explicit Utf16Writer(const std::filesystem::path& path) : out_(path, std::ios::binary) { out_.write("\xFF\xFE", 2); }
  void Write(std::string_view utf8) { Write(FromUtf8(utf8)); }
  void Write(std::u16string_view text) {
    for (char16_t ch : text) {
      char bytes[2] = {static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8)};
      out_.write(bytes, 2);
    }
  }
  void WriteField(const std::string& value) {
    std::string doubled;
    for (char ch : value) {
      doubled += ch;
      if (ch == '"') doubled += '"';
    }
    Write("\"" + doubled + "\";");
  }

 private:
  std::ofstream out_;
};

}  // namespace pelmaris::olap::testing

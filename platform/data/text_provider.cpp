#include "platform/data/text_provider.h"

#include <algorithm>
#include <system_error>

#include "platform/data/ado_types.h"
#include "platform/data/connection_string.h"
#include "platform/data/data_error.h"
#include "platform/data/table_store_session.h"
#include "platform/data/text_table.h"

namespace pelmaris::data {
namespace {

namespace fs = std::filesystem;

// Files the text driver lists as tables.
bool IsTextTableFile(const fs::path& path) {
  const auto extension = ToLowerAscii(path.extension().u16string());
  return extension == u".txt" || extension == u".csv" || extension == u".tab" || extension == u".asc";
}

std::u16string FileTime(const fs::path& path) {
  std::error_code error;
  const auto time = fs::last_write_time(path, error);
  if (error) return u"-";
  const auto count = time.time_since_epoch().count();
  return std::u16string(CString(std::to_string(count)).Str());
}

class TextSession : public TableStoreSession {
 public:
  explicit TextSession(fs::path folder) : folder_(std::move(folder)) {}

  std::vector<CatalogTable> CatalogTables() override { return ListTables(); }

 protected:
  // A statement names a file as it is ("sales.csv") or with "#" for the point ("sales#csv").
  std::optional<std::u16string> ResolveTable(std::u16string_view name) override {
    std::u16string wanted(name);
    for (auto& ch : wanted) {
      if (ch == u'#') ch = u'.';
    }
    if (wanted.find(u'/') != std::u16string::npos || wanted.find(u'\\') != std::u16string::npos) return std::nullopt;
    std::error_code error;
    if (fs::is_regular_file(folder_ / fs::path(wanted), error)) return wanted;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
      const auto file = entry.path().filename().u16string();
      if (entry.is_regular_file(error) && EqualsNoCase(file, wanted)) return file;
    }
    return std::nullopt;
  }

  std::vector<ColumnInfo> TableColumns(const std::u16string& table) override { return Layout(table).columns; }
  bool ValuesMatchColumnTypes() const override { return true; }

  std::unique_ptr<RowSource> OpenTable(const std::u16string& table, std::vector<size_t> selection) override {
    return OpenTextRows(Layout(table), std::move(selection));
  }

  std::u16string TableVersion(const std::u16string& table) override {
    return FileTime(folder_ / fs::path(table)) + u"/" + FileTime(folder_ / "schema.ini");
  }

  std::vector<CatalogTable> ListTables() override {
    std::vector<CatalogTable> tables;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
      if (!entry.is_regular_file(error) || !IsTextTableFile(entry.path())) continue;
      auto name = entry.path().filename().u16string();
      for (auto& ch : name) {
        if (ch == u'.') ch = u'#';
      }
      tables.push_back({std::move(name), u"TABLE"});
    }
    std::sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return tables;
  }

 private:
  // The layout is read afresh each time: the cube script rewrites schema.ini between files.
  TextTableLayout Layout(const std::u16string& table) { return DescribeTextTable(folder_ / fs::path(table)); }

  fs::path folder_;
};

}  // namespace

std::unique_ptr<ProviderSession> OpenTextSession(const ConnectionString& settings) {
  const auto source = settings.GetOr(u"Data Source");
  const auto folder = DataSourcePath(source);
  std::error_code error;
  if (source.empty() || !fs::is_directory(folder, error)) {
    ThrowDataError(u"'" + std::u16string(source) +
                   u"' is not a valid path. Make sure that the path name is spelled correctly and that you are "
                   u"connected to the server on which the file resides.");
  }
  return std::make_unique<TextSession>(folder);
}

}  // namespace pelmaris::data

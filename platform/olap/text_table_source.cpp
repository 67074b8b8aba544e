#include "platform/olap/text_table_source.h"

#include <filesystem>
#include <system_error>

#include "platform/data/connection_string.h"
#include "platform/data/text_provider.h"
#include "platform/data/text_record_reader.h"
#include "platform/data/text_table.h"
#include "platform/olap/cube_model.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap {

namespace {

namespace fs = std::filesystem;

// Rows through the text provider's record reader: any character set and layout it reads,
// UTF-16LE files (the cube script's data file) in place without copying. Which lines count as
// rows is the reader's rule: a line without any character is skipped, while a line holding
// only "" is a row of one empty field, as the text driver reads it.
class TextTableSource : public CubeRowSource {
 public:
  explicit TextTableSource(const data::TextTableLayout& layout) : reader_(layout.path, layout.format) {
    for (const auto& column : layout.columns) names_.push_back(column.name);
    std::vector<std::u16string_view> header;
    if (layout.format.header && layout.format.kind == data::TextFormat::Kind::Delimited) reader_.ReadViews(header);
  }

  const std::vector<std::u16string>& ColumnNames() const override { return names_; }

  bool Next(std::vector<std::u16string_view>& fields) override { return reader_.ReadViews(fields); }

 private:
  data::TextRecordReader reader_;
  std::vector<std::u16string> names_;
};

// The file of `folder` that `table` names; the exact name first, then any case.
fs::path FindTableFile(const fs::path& folder, std::u16string_view table) {
  if (table.empty() || table.find(u'/') != std::u16string_view::npos || table.find(u'\\') != std::u16string_view::npos ||
      table == u"." || table == u"..") {
    throw CubeError("The table name " + ToUtf8(Bracket(table)) + " is not a file name.");
  }
  std::error_code error;
  fs::path exact = folder / fs::path(std::u16string(table));
  if (fs::is_regular_file(exact, error)) return exact;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error) && EqualsNoCase(entry.path().filename().u16string(), table)) return entry.path();
  }
  throw CubeError("The source table " + ToUtf8(Bracket(table)) + " was not found in " + folder.string() + ".");
}

}  // namespace

std::unique_ptr<CubeRowSource> OpenTextSource(std::u16string_view source_dsn, std::u16string_view table) {
  data::ConnectionString settings = data::ConnectionString::Parse(source_dsn);
  if (data::ToLowerAscii(settings.GetOr(u"Extended Properties")).find(u"text") == std::u16string::npos) {
    throw CubeError("SOURCE_DSN must name a folder of text files (Extended Properties=text).");
  }
  fs::path folder = data::DataSourcePath(settings.GetOr(u"Data Source"));
  std::error_code error;
  if (folder.empty() || !fs::is_directory(folder, error)) {
    throw CubeError("The SOURCE_DSN folder " + folder.string() + " does not exist.");
  }
  fs::path path = FindTableFile(folder, table);
  return std::make_unique<TextTableSource>(data::DescribeTextTable(path));
}

}  // namespace pelmaris::olap

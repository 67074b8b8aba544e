#include "platform/olap/text_table_source.h"

#include <deque>
#include <filesystem>
#include <system_error>

#include "platform/data/connection_string.h"
#include "platform/data/text_provider.h"
#include "platform/data/text_record_reader.h"
#include "platform/data/text_table.h"
#include "platform/olap/cube_model.h"
#include "platform/olap/cube_storage.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap {

namespace {

namespace fs = std::filesystem;

// Rows through the text provider's record reader: any character set and layout it reads.
class TextTableSource : public CubeRowSource {
 public:
  explicit TextTableSource(data::TextTableLayout layout)
      : layout_(std::move(layout)), reader_(layout_.path, layout_.format) {
    for (const auto& column : layout_.columns) names_.push_back(column.name);
    if (layout_.format.header && layout_.format.kind == data::TextFormat::Kind::Delimited) reader_.Read(fields_);
  }

  const std::vector<std::u16string>& ColumnNames() const override { return names_; }

  bool Next(std::vector<std::u16string_view>& fields) override {
    if (!reader_.Read(fields_)) return false;
    fields.assign(fields_.begin(), fields_.begin() + static_cast<long>(reader_.field_count()));
    return true;
  }

 private:
  data::TextTableLayout layout_;
  data::TextRecordReader reader_;
  std::vector<std::u16string> names_;
  std::vector<std::u16string> fields_;
};

// The cube script's own layout (UTF-16LE with a byte-order mark, delimited) scanned in place
// in a read-only mapping: fields are views of the file, copied only to undouble quotes. Same
// reading as the record reader's; the build reads millions of rows this way.
class MappedUtf16Source : public CubeRowSource {
 public:
  MappedUtf16Source(std::shared_ptr<MappedFile> file, const data::TextTableLayout& layout)
      : file_(std::move(file)),
        text_(reinterpret_cast<const char16_t*>(file_->data) + 1, (file_->size - 2) / 2),
        delimiter_(layout.format.delimiter),
        quote_(layout.format.text_delimiter.value_or(0)),
        quoting_(layout.format.text_delimiter.has_value()) {
    for (const auto& column : layout.columns) names_.push_back(column.name);
    std::vector<std::u16string_view> header;
    if (layout.format.header) Next(header);
  }

  const std::vector<std::u16string>& ColumnNames() const override { return names_; }

  bool Next(std::vector<std::u16string_view>& fields) override {
    while (pos_ < text_.size()) {
      fields.clear();
      used_ = 0;
      ReadRecord(fields);
      if (fields.size() == 1 && fields[0].empty()) continue;  // blank line
      return true;
    }
    return false;
  }

 private:
  bool AtEndOfField(std::size_t at) const {
    return at >= text_.size() || text_[at] == delimiter_ || text_[at] == u'\n' || text_[at] == u'\r';
  }

  void ReadRecord(std::vector<std::u16string_view>& fields) {
    for (;;) {
      fields.push_back(ReadField());
      if (pos_ >= text_.size()) return;
      if (text_[pos_] == delimiter_) {
        ++pos_;
        continue;
      }
      pos_ += text_[pos_] == u'\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\n' ? 2 : 1;
      return;
    }
  }

  std::u16string_view ReadField() {
    std::size_t start = pos_;
    if (!quoting_ || pos_ >= text_.size() || text_[pos_] != quote_) {
      while (!AtEndOfField(pos_)) ++pos_;
      return text_.substr(start, pos_ - start);
    }
    start = ++pos_;
    bool doubled = false;
    while (pos_ < text_.size()) {
      if (text_[pos_] != quote_) {
        ++pos_;
      } else if (pos_ + 1 < text_.size() && text_[pos_ + 1] == quote_) {
        doubled = true;
        pos_ += 2;
      } else {
        break;
      }
    }
    std::u16string_view inside = text_.substr(start, pos_ - start);
    if (pos_ < text_.size()) ++pos_;  // the closing quote; an unclosed one ends with the file
    std::size_t rest = pos_;
    while (!AtEndOfField(pos_)) ++pos_;  // text after the closing quote belongs to the field
    if (!doubled && rest == pos_) return inside;
    std::u16string& copy = Scratch();
    for (std::size_t i = 0; i < inside.size(); ++i) {
      copy += inside[i];
      if (inside[i] == quote_) ++i;
    }
    copy += text_.substr(rest, pos_ - rest);
    return copy;
  }

  // A string that stays in place until the next record (a deque never moves its elements).
  std::u16string& Scratch() {
    if (used_ == scratch_.size()) scratch_.emplace_back();
    std::u16string& text = scratch_[used_++];
    text.clear();
    return text;
  }

  std::shared_ptr<MappedFile> file_;
  std::u16string_view text_;
  char16_t delimiter_;
  char16_t quote_;
  bool quoting_;
  std::size_t pos_ = 0;
  std::vector<std::u16string> names_;
  std::deque<std::u16string> scratch_;
  std::size_t used_ = 0;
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
  data::TextTableLayout layout = data::DescribeTextTable(path);
  bool utf16 = !layout.format.charset || *layout.format.charset == data::Charset::Utf16Le;
  if (utf16 && layout.format.kind == data::TextFormat::Kind::Delimited) {
    auto file = MapReadOnly(path, "source file");
    if (file->size >= 2 && file->data[0] == std::byte{0xFF} && file->data[1] == std::byte{0xFE}) {
      return std::make_unique<MappedUtf16Source>(std::move(file), layout);
    }
  }
  return std::make_unique<TextTableSource>(std::move(layout));
}

}  // namespace pelmaris::olap

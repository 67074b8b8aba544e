#pragma once
// Splits a text file into records of fields, streaming: the file is read and decoded in
// chunks, so memory stays flat however large the file is.
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/schema_ini.h"
#include "platform/data/text_decoder.h"

namespace pelmaris::data {

class TextRecordReader {
 public:
  // Throws a data error when the file cannot be opened or its byte-order mark contradicts the
  // declared character set.
  TextRecordReader(const std::filesystem::path& path, const TextFormat& format);
  ~TextRecordReader();
  TextRecordReader(const TextRecordReader&) = delete;
  TextRecordReader& operator=(const TextRecordReader&) = delete;

  // The next record's fields (unquoted, quotes undoubled); false at the end of the file.
  // Lines without any character are skipped. fields keeps its capacity between calls; only the first
  // field_count() entries belong to the record.
  bool Read(std::vector<std::u16string>& fields);
  size_t field_count() const { return field_count_; }

  // The same records as views, without copying: a view stays valid until the next call. This
  // is the fast path for large files: UTF-16LE files are scanned in place in a read-only
  // mapping, as the cube build's data file is. fields holds exactly the record's fields.
  bool ReadViews(std::vector<std::u16string_view>& fields);

 private:
  enum class Outcome { Done, NeedMore, End };
  Outcome ParseDelimited(std::vector<std::u16string_view>& fields);
  Outcome ParseFixed(std::vector<std::u16string_view>& fields);
  // A field with its quotes undoubled, kept until the next record.
  std::u16string& Scratch();
  bool Refill();
  void MapUtf16(size_t skip);
  void CheckCharset(std::string_view head);
  [[noreturn]] void ThrowEncodingError() const;

  std::filesystem::path path_;
  TextFormat format_;
  Charset charset_ = Charset::Ansi;
  std::FILE* file_ = nullptr;
  std::unique_ptr<TextDecoder> decoder_;
  std::u16string buffer_;
  std::u16string_view text_;  // what the parsers read: buffer_, or the whole mapped file
  void* mapping_ = nullptr;
  size_t mapping_size_ = 0;
  size_t pos_ = 0;
  size_t chunk_bytes_;  // what the next refill reads
  std::vector<std::u16string_view> views_;
  std::deque<std::u16string> scratch_;  // a deque keeps its strings in place as it grows
  size_t scratch_used_ = 0;
  bool eof_ = false;
  size_t field_count_ = 0;
  bool empty_line_ = false;  // a line without a character: skipped, unlike a line of one empty field
  long long record_number_ = 0;
};

}  // namespace pelmaris::data

#pragma once
// Splits a text file into records of fields, streaming: the file is read and decoded in
// chunks, so memory stays flat however large the file is.
#include <cstdio>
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

 private:
  enum class Outcome { Done, NeedMore, End };
  Outcome ParseDelimited(std::vector<std::u16string>& fields);
  Outcome ParseFixed(std::vector<std::u16string>& fields);
  bool Refill();
  void CheckCharset(std::string_view head);
  [[noreturn]] void ThrowEncodingError() const;

  std::filesystem::path path_;
  TextFormat format_;
  Charset charset_ = Charset::Ansi;
  std::FILE* file_ = nullptr;
  std::unique_ptr<TextDecoder> decoder_;
  std::u16string buffer_;
  size_t pos_ = 0;
  bool eof_ = false;
  size_t field_count_ = 0;
  bool empty_line_ = false;  // a line without a character: skipped, unlike a line of one empty field
  long long record_number_ = 0;
};

}  // namespace pelmaris::data

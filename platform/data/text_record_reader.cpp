#include "platform/data/text_record_reader.h"

#include <cerrno>
#include <cstring>

#include "platform/data/data_error.h"

namespace pelmaris::data {
namespace {

constexpr size_t kChunkBytes = 1 << 20;

std::u16string CharsetName(Charset charset) {
  switch (charset) {
    case Charset::Ansi: return u"ANSI";
    case Charset::Utf8: return u"UTF-8";
    default: return u"UNICODE";
  }
}

std::u16string PathText(const std::filesystem::path& path) { return path.u16string(); }

}  // namespace

TextRecordReader::TextRecordReader(const std::filesystem::path& path, const TextFormat& format)
    : path_(path), format_(format) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) {
    ThrowDataError(u"The file '" + PathText(path) + u"' cannot be opened: " +
                   std::u16string(CString(std::strerror(errno)).Str()));
  }
  std::string head(4, '\0');
  head.resize(std::fread(head.data(), 1, head.size(), file_));
  CheckCharset(head);
}

TextRecordReader::~TextRecordReader() {
  if (file_) std::fclose(file_);
}

void TextRecordReader::ThrowEncodingError() const {
  ThrowDataError(u"The file '" + PathText(path_) + u"' is not " + CharsetName(charset_) +
                 u" text as its schema.ini declares (near record " +
                 std::u16string(CString(std::to_string(record_number_ + 1)).Str()) + u").");
}

// The byte-order mark decides when nothing is declared; a mark that contradicts the declared
// set means the file would be read as wrong text.
void TextRecordReader::CheckCharset(std::string_view head) {
  const auto mark = core::DetectByteOrderMark(head);
  const Charset declared = format_.charset.value_or(mark.length ? mark.encoding : Charset::Ansi);
  charset_ = declared;
  bool contradicts = false;
  if (mark.length) {
    const bool mark_is_utf16 = mark.encoding != Charset::Utf8;
    const bool declared_utf16 = declared != Charset::Ansi && declared != Charset::Utf8;
    contradicts = mark_is_utf16 ? !declared_utf16 : declared != Charset::Utf8;
    if (declared_utf16 && mark_is_utf16) charset_ = mark.encoding;  // FE FF under UNICODE is big-endian
  } else if (declared == Charset::Utf16Le && head.size() >= 4 && head.find('\0') == std::string_view::npos) {
    contradicts = true;  // 8-bit text under a UNICODE declaration
  }
  if (contradicts) {
    ThrowDataError(u"The file '" + PathText(path_) + u"' is not " + CharsetName(declared) +
                   u" text as its schema.ini declares.");
  }
  const size_t skip = mark.length;
  std::fseek(file_, static_cast<long>(skip), SEEK_SET);
  decoder_ = std::make_unique<TextDecoder>(charset_);
}

bool TextRecordReader::Refill() {
  if (eof_) return false;
  buffer_.erase(0, pos_);
  pos_ = 0;
  std::string bytes(kChunkBytes, '\0');
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file_));
  if (bytes.empty()) {
    eof_ = true;
    decoder_->Finish(buffer_);
  } else {
    decoder_->Decode(bytes, buffer_);
  }
  if (decoder_->failed()) ThrowEncodingError();
  return true;
}

bool TextRecordReader::Read(std::vector<std::u16string>& fields) {
  for (;;) {
    const Outcome outcome = format_.kind == TextFormat::Kind::FixedLength ? ParseFixed(fields) : ParseDelimited(fields);
    if (outcome == Outcome::End) return false;
    if (outcome == Outcome::NeedMore) {
      Refill();
      continue;
    }
    if (empty_line_) continue;
    ++record_number_;
    return true;
  }
}

TextRecordReader::Outcome TextRecordReader::ParseDelimited(std::vector<std::u16string>& fields) {
  const char16_t* data = buffer_.data();
  const size_t size = buffer_.size();
  const size_t start_of_record = pos_;
  size_t p = pos_;
  if (p >= size) return eof_ ? Outcome::End : Outcome::NeedMore;
  const char16_t delimiter = format_.delimiter;
  const bool quoting = format_.text_delimiter.has_value();
  const char16_t quote = quoting ? *format_.text_delimiter : 0;
  size_t count = 0;
  for (;;) {
    if (fields.size() <= count) fields.emplace_back();
    std::u16string& field = fields[count++];
    field.clear();
    if (quoting && p < size && data[p] == quote) {
      ++p;
      for (;;) {
        const size_t start = p;
        while (p < size && data[p] != quote) ++p;
        field.append(data + start, p - start);
        if (p >= size) {
          if (!eof_) return Outcome::NeedMore;
          break;  // an unterminated quote ends with the file
        }
        if (p + 1 >= size && !eof_) return Outcome::NeedMore;
        if (p + 1 < size && data[p + 1] == quote) {
          field += quote;
          p += 2;
          continue;
        }
        ++p;
        break;
      }
    }
    // Unquoted text, or what follows a closing quote up to the next delimiter.
    const size_t start = p;
    while (p < size && data[p] != delimiter && data[p] != u'\n' && data[p] != u'\r') ++p;
    field.append(data + start, p - start);
    if (p >= size) {
      if (!eof_) return Outcome::NeedMore;
      empty_line_ = p == start_of_record;
      pos_ = p;
      field_count_ = count;
      return Outcome::Done;
    }
    if (data[p] == delimiter) {
      ++p;
      continue;
    }
    empty_line_ = p == start_of_record;
    if (data[p] == u'\r') {
      if (p + 1 >= size && !eof_) return Outcome::NeedMore;
      if (p + 1 < size && data[p + 1] == u'\n') ++p;
    }
    pos_ = p + 1;
    field_count_ = count;
    return Outcome::Done;
  }
}

TextRecordReader::Outcome TextRecordReader::ParseFixed(std::vector<std::u16string>& fields) {
  const size_t size = buffer_.size();
  if (pos_ >= size) return eof_ ? Outcome::End : Outcome::NeedMore;
  size_t end = pos_;
  while (end < size && buffer_[end] != u'\n' && buffer_[end] != u'\r') ++end;
  if (end >= size && !eof_) return Outcome::NeedMore;
  if (end < size && buffer_[end] == u'\r' && end + 1 >= size && !eof_) return Outcome::NeedMore;
  const std::u16string_view line(buffer_.data() + pos_, end - pos_);
  size_t offset = 0;
  field_count_ = format_.columns.size();
  if (fields.size() < field_count_) fields.resize(field_count_);
  for (size_t i = 0; i < field_count_; ++i) {
    const size_t width = static_cast<size_t>(format_.columns[i].width);
    auto piece = offset < line.size() ? line.substr(offset, width) : std::u16string_view();
    while (!piece.empty() && piece.back() == u' ') piece.remove_suffix(1);
    while (!piece.empty() && piece.front() == u' ') piece.remove_prefix(1);
    fields[i].assign(piece);
    offset += width;
  }
  empty_line_ = line.empty();
  if (end >= size) {
    pos_ = size;
  } else {
    pos_ = end + (buffer_[end] == u'\r' && end + 1 < size && buffer_[end + 1] == u'\n' ? 2 : 1);
  }
  return Outcome::Done;
}

}  // namespace pelmaris::data

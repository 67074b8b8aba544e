#include "platform/data/text_record_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/data/data_error.h"

namespace pelmaris::data {
namespace {

// Describing a table reads its first rows only: the first chunk is small, and each refill
// reads twice as much up to the full chunk.
constexpr size_t kFirstChunkBytes = 1 << 16;
constexpr size_t kChunkBytes = 1 << 20;
// A mapped file is given back to the system behind the scan in windows of this size: pages
// once read would otherwise stay resident, the whole file's worth by its end.
constexpr size_t kReleaseBytes = size_t{8} << 20;

std::u16string CharsetName(Charset charset) {
  switch (charset) {
    case Charset::Ansi: return u"ANSI";
    case Charset::Windows1252: return u"1252";
    case Charset::Utf8: return u"UTF-8";
    default: return u"UNICODE";
  }
}

std::u16string PathText(const std::filesystem::path& path) { return path.u16string(); }

// what: "opened" or "read"; the reason is the system's, from errno.
[[noreturn]] void ThrowFileError(const std::filesystem::path& path, std::u16string_view what) {
  ThrowDataError(u"The file '" + PathText(path) + u"' cannot be " + std::u16string(what) + u": " +
                 CString(std::strerror(errno)).Str());
}

// The characters a field scan stops at: up to three, repeated when fewer. Long fields are
// scanned eight characters at a time where the processor allows it.
class Stops {
 public:
  Stops(char16_t a, char16_t b, char16_t c) : a_(a), b_(b), c_(c) {
#if defined(__SSE2__)
    wide_a_ = _mm_set1_epi16(static_cast<short>(a));
    wide_b_ = _mm_set1_epi16(static_cast<short>(b));
    wide_c_ = _mm_set1_epi16(static_cast<short>(c));
#endif
  }

  // The first stop from p on; end when there is none.
  const char16_t* Find(const char16_t* p, const char16_t* end) const {
    // Many fields are empty, as after a closing quote: those cost one comparison.
    if (p == end || IsStop(*p)) return p;
#if defined(__SSE2__)
    for (; end - p >= 8; p += 8) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(chunk, wide_a_), _mm_cmpeq_epi16(chunk, wide_b_)),
                                        _mm_cmpeq_epi16(chunk, wide_c_));
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
      if (mask != 0) return p + std::countr_zero(mask) / 2;
    }
#endif
    while (p != end && !IsStop(*p)) ++p;
    return p;
  }

 private:
  bool IsStop(char16_t ch) const { return ch == a_ || ch == b_ || ch == c_; }

  char16_t a_, b_, c_;
#if defined(__SSE2__)
  __m128i wide_a_, wide_b_, wide_c_;
#endif
};

// When a record took the scan of a mapping into a new window, the window before the one the
// record starts in lies behind every view still handed out: its pages go (a later touch would
// read them again).
void ReleaseBehind(void* mapping, const char16_t* record, const char16_t* next) {
  const auto window = [mapping](const char16_t* at) {
    return static_cast<size_t>(reinterpret_cast<const char*>(at) - static_cast<const char*>(mapping)) / kReleaseBytes;
  };
  const size_t first = window(record);
  if (first == 0 || first == window(next)) return;
  madvise(static_cast<char*>(mapping) + (first - 1) * kReleaseBytes, kReleaseBytes, MADV_DONTNEED);
}

}  // namespace

TextRecordReader::TextRecordReader(const std::filesystem::path& path, const TextFormat& format)
    : path_(path), format_(format), chunk_bytes_(kFirstChunkBytes) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) ThrowFileError(path, u"opened");
  std::string head(4, '\0');
  head.resize(std::fread(head.data(), 1, head.size(), file_));
  CheckCharset(head);
}

TextRecordReader::~TextRecordReader() {
  if (mapping_) munmap(mapping_, mapping_size_);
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
    const bool declared_utf16 = declared == Charset::Utf16Le || declared == Charset::Utf16Be;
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
  MapUtf16(skip);
}

// UTF-16LE on a little-endian machine is already the form fields take: the parsers read the
// mapped file in place. Other files, and any that cannot be mapped, go through the buffer.
void TextRecordReader::MapUtf16(size_t skip) {
  if (charset_ != Charset::Utf16Le || std::endian::native != std::endian::little) return;
  struct stat info {};
  // An odd size goes the buffered way, which reports the half character at the end.
  if (fstat(fileno(file_), &info) != 0 || info.st_size <= static_cast<off_t>(skip) || info.st_size % 2 != 0) {
    return;
  }
  void* mapping = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fileno(file_), 0);
  if (mapping == MAP_FAILED) return;
  mapping_ = mapping;
  mapping_size_ = static_cast<size_t>(info.st_size);
  text_ = std::u16string_view(static_cast<const char16_t*>(mapping) + skip / 2, (mapping_size_ - skip) / 2);
  eof_ = true;
}

bool TextRecordReader::Refill() {
  if (eof_) return false;
  buffer_.erase(0, pos_);
  pos_ = 0;
  std::string bytes(chunk_bytes_, '\0');
  chunk_bytes_ = std::min(chunk_bytes_ * 2, kChunkBytes);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file_));
  // A failed read must not pass for the end of the file: the table would come out short.
  if (bytes.empty() && std::ferror(file_)) ThrowFileError(path_, u"read");
  if (bytes.empty()) {
    eof_ = true;
    decoder_->Finish(buffer_);
  } else {
    decoder_->Decode(bytes, buffer_);
  }
  if (decoder_->failed()) ThrowEncodingError();
  text_ = buffer_;
  return true;
}

std::u16string& TextRecordReader::Scratch() {
  if (scratch_used_ == scratch_.size()) scratch_.emplace_back();
  std::u16string& text = scratch_[scratch_used_++];
  text.clear();
  return text;
}

bool TextRecordReader::Read(std::vector<std::u16string>& fields) {
  if (!ReadViews(views_)) return false;
  if (fields.size() < views_.size()) fields.resize(views_.size());
  for (size_t i = 0; i < views_.size(); ++i) fields[i].assign(views_[i]);
  return true;
}

bool TextRecordReader::ReadViews(std::vector<std::u16string_view>& fields) {
  for (;;) {
    scratch_used_ = 0;
    fields.clear();
    const size_t start = pos_;
    const Outcome outcome = format_.kind == TextFormat::Kind::FixedLength ? ParseFixed(fields) : ParseDelimited(fields);
    if (outcome == Outcome::End) return false;
    if (outcome == Outcome::NeedMore) {
      Refill();
      continue;
    }
    if (mapping_) ReleaseBehind(mapping_, text_.data() + start, text_.data() + pos_);
    if (empty_line_) continue;
    ++record_number_;
    return true;
  }
}

TextRecordReader::Outcome TextRecordReader::ParseDelimited(std::vector<std::u16string_view>& fields) {
  // Locals only in the scanning loops: this is the hot path of every large file.
  const char16_t* const first = text_.data() + pos_;
  const char16_t* const end = text_.data() + text_.size();
  const bool at_eof = eof_;
  if (first >= end) return at_eof ? Outcome::End : Outcome::NeedMore;
  const char16_t delimiter = format_.delimiter;
  const bool quoting = format_.text_delimiter.has_value();
  const char16_t quote = quoting ? *format_.text_delimiter : 0;
  const Stops quotes(quote, quote, quote);
  const Stops field_ends(delimiter, u'\n', u'\r');
  const char16_t* p = first;
  for (;;) {
    const char16_t* inside = nullptr;
    const char16_t* inside_end = nullptr;
    bool doubled = false;
    if (quoting && *p == quote) {
      inside = ++p;
      for (;;) {
        p = quotes.Find(p, end);
        if (p == end) {
          if (!at_eof) return Outcome::NeedMore;
          break;  // an unterminated quote ends with the file
        }
        if (p + 1 == end && !at_eof) return Outcome::NeedMore;
        if (p + 1 != end && p[1] == quote) {
          doubled = true;
          p += 2;
          continue;
        }
        break;
      }
      inside_end = p;
      if (p != end) ++p;  // the closing quote
    }
    // Unquoted text, or what follows a closing quote up to the next delimiter.
    const char16_t* const rest = p;
    p = field_ends.Find(p, end);
    if (p == end && !at_eof) return Outcome::NeedMore;
    if (!inside) {
      fields.emplace_back(rest, static_cast<size_t>(p - rest));
    } else if (!doubled && rest == p) {
      fields.emplace_back(inside, static_cast<size_t>(inside_end - inside));
    } else {
      std::u16string& field = Scratch();
      for (const char16_t* q = inside; q < inside_end; ++q) {
        field += *q;
        if (*q == quote) ++q;
      }
      field.append(rest, p);
      fields.emplace_back(field);
    }
    if (p != end && *p == delimiter) {
      ++p;
      if (p == end && !at_eof) return Outcome::NeedMore;
      if (p != end) continue;
      fields.emplace_back();  // a delimiter at the very end of the file ends with an empty field
    }
    empty_line_ = p == first;
    if (p != end && *p == u'\r') {
      if (p + 1 == end && !at_eof) return Outcome::NeedMore;
      if (p + 1 != end && p[1] == u'\n') ++p;
    }
    pos_ = static_cast<size_t>(p - text_.data()) + (p != end ? 1 : 0);
    field_count_ = fields.size();
    return Outcome::Done;
  }
}

TextRecordReader::Outcome TextRecordReader::ParseFixed(std::vector<std::u16string_view>& fields) {
  const size_t size = text_.size();
  if (pos_ >= size) return eof_ ? Outcome::End : Outcome::NeedMore;
  size_t end = pos_;
  while (end < size && text_[end] != u'\n' && text_[end] != u'\r') ++end;
  if (end >= size && !eof_) return Outcome::NeedMore;
  if (end < size && text_[end] == u'\r' && end + 1 >= size && !eof_) return Outcome::NeedMore;
  const std::u16string_view line(text_.data() + pos_, end - pos_);
  size_t offset = 0;
  field_count_ = format_.columns.size();
  for (size_t i = 0; i < field_count_; ++i) {
    const size_t width = static_cast<size_t>(format_.columns[i].width);
    auto piece = offset < line.size() ? line.substr(offset, width) : std::u16string_view();
    while (!piece.empty() && piece.back() == u' ') piece.remove_suffix(1);
    while (!piece.empty() && piece.front() == u' ') piece.remove_prefix(1);
    fields.push_back(piece);
    offset += width;
  }
  empty_line_ = line.empty();
  if (end >= size) {
    pos_ = size;
  } else {
    pos_ = end + (text_[end] == u'\r' && end + 1 < size && text_[end + 1] == u'\n' ? 2 : 1);
  }
  return Outcome::Done;
}

}  // namespace pelmaris::data

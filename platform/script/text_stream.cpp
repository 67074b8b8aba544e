#include "platform/script/text_stream.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <utility>

#include "platform/core/code_page.h"
#include "platform/core/text_codec.h"
#include "platform/script/builtin_impl.h"

namespace pelmaris::script {
namespace {

using Args = std::span<core::Variant>;

// Written text is collected up to this size before it goes to the file; once a stream
// outgrows it, a thread of its own writes each full buffer while the script goes on.
constexpr std::size_t kWriteBuffer = 1024 * 1024;

[[noreturn]] void ThrowOpenError(int error_number) {
  switch (error_number) {
    case ENOENT: Throw(errors::kFileNotFound);
    case ENOTDIR: Throw(errors::kPathNotFound);
    case EACCES: case EPERM: case EISDIR: case EROFS: Throw(errors::kPermissionDenied);
    default: Throw(errors::kDeviceIoError);
  }
}

std::string ReadAllBytes(std::FILE* file) {
  std::string bytes;
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  return bytes;
}

}  // namespace

TextStreamObject::TextStreamObject(const std::string& path, Mode mode, bool unicode, bool create)
    : mode_(mode), unicode_(unicode) {
  if (mode == Mode::Read) {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) ThrowOpenError(errno);
    std::string bytes = ReadAllBytes(file_);
    std::fclose(file_);
    file_ = nullptr;
    const bool marked = core::DetectByteOrderMark(bytes).length > 0;
    text_ = unicode && !marked ? core::Utf16LeBytesToUtf16(bytes) : core::DecodeText(bytes);
    return;
  }
  bool existed = false;
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    existed = true;
    std::fclose(probe);
  }
  if (mode == Mode::Append && !existed && !create) Throw(errors::kFileNotFound);
  if (mode == Mode::Write && !existed && !create) Throw(errors::kFileNotFound);
  file_ = std::fopen(path.c_str(), mode == Mode::Append ? "ab" : "wb");
  if (!file_) ThrowOpenError(errno);
  std::setvbuf(file_, nullptr, _IONBF, 0);  // buffer_ is the buffer: one write call per flush
  bool fresh = mode == Mode::Write || !existed || std::ftell(file_) == 0;
  if (unicode && fresh) buffer_ = "\xFF\xFE";
}

TextStreamObject::~TextStreamObject() {
  try {
    Close();
  } catch (const std::exception&) {
    // A write failure at release has no script left to tell; the data on disk shows it.
  }
}

bool TextStreamObject::WriteBuffer() {
  if (!writer_) {
    const bool complete = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
    buffer_.clear();
    return complete;
  }
  const bool queued = writer_->Write(buffer_);
  const bool finished = writer_->Finish();
  writer_.reset();
  return queued && finished;
}

void TextStreamObject::Flush() {
  if (!writer_) writer_ = std::make_unique<WriteBehind>(file_);
  if (!writer_->Write(buffer_)) Throw(errors::kDiskFull);
  buffer_.reserve(kWriteBuffer + kWriteBuffer / 4);
}

// A full disk or a failing file system may first show when the file is closed.
void TextStreamObject::Close() {
  if (!file_) return;
  const bool written = WriteBuffer();
  const bool closed = std::fclose(std::exchange(file_, nullptr)) == 0;
  if (!written || !closed) Throw(errors::kDiskFull);
}

void TextStreamObject::RequireRead() const {
  if (mode_ != Mode::Read) Throw(errors::kBadFileMode);
}

void TextStreamObject::RequireWrite() const {
  if (mode_ == Mode::Read || !file_) Throw(errors::kBadFileMode);
}

bool TextStreamObject::IsWrite(const core::Dispatch& object, core::DispId id, core::InvokeKind kind, std::size_t arg_count) {
  static const core::DispId write = Members().Find(u"Write");
  const bool call = kind == core::InvokeKind::Method || kind == core::InvokeKind::PropertyGet;
  return id == write && call && arg_count == 1 && object.MemberTableKey() == &Members();
}

core::Variant TextStreamObject::Invoke(core::DispId id, core::InvokeKind kind, std::span<core::Variant> args) {
  if (!IsWrite(*this, id, kind, args.size())) return DispatchObject::Invoke(id, kind, args);
  WriteValue(args[0]);
  return core::Variant();
}

void TextStreamObject::WriteValue(const core::Variant& value) {
  if (value.IsString()) Write(value.GetString().Str());
  else Write(ToStrOrEmpty(value).Str());
}

void TextStreamObject::Write(const std::u16string& text) {
  RequireWrite();
  if (unicode_) {
    // Little-endian bytes straight into the buffer: this is the cube script's hot path.
    if constexpr (std::endian::native == std::endian::little) {
      buffer_.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    } else {
      for (const char16_t unit : text) {
        buffer_ += static_cast<char>(unit & 0xFF);
        buffer_ += static_cast<char>(unit >> 8);
      }
    }
  } else if (std::all_of(text.begin(), text.end(), [](char16_t ch) { return ch < 0x80; })) {
    buffer_.append(text.begin(), text.end());  // plain ASCII needs no conversion
  } else {
    buffer_ += core::Utf16ToAnsi(text);
  }
  if (buffer_.size() >= kWriteBuffer) Flush();
}

void TextStreamObject::Advance(std::size_t count) {
  for (std::size_t idx = 0; idx < count && position_ < text_.size(); ++idx) {
    if (text_[position_] == u'\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    ++position_;
  }
}

CString TextStreamObject::ReadLine() {
  RequireRead();
  if (position_ >= text_.size()) Throw(errors::kInputPastEnd);
  std::size_t end = text_.find_first_of(u"\r\n", position_);
  if (end == std::u16string::npos) end = text_.size();
  CString line(text_.substr(position_, end - position_));
  std::size_t skip = end - position_;
  if (end < text_.size()) skip += text_[end] == u'\r' && end + 1 < text_.size() && text_[end + 1] == u'\n' ? 2 : 1;
  if (end < text_.size() && text_[end] == u'\r' && (end + 1 >= text_.size() || text_[end + 1] != u'\n')) {
    ++line_;  // a lone CR still ends the line
    column_ = 0;
  }
  Advance(skip);
  return line;
}

CString TextStreamObject::Read(std::size_t count) {
  RequireRead();
  if (position_ >= text_.size()) Throw(errors::kInputPastEnd);
  CString part(text_.substr(position_, count));
  Advance(count);
  return part;
}

CString TextStreamObject::ReadAll() {
  RequireRead();
  if (position_ >= text_.size()) Throw(errors::kInputPastEnd);
  CString rest(text_.substr(position_));
  Advance(text_.size() - position_);
  return rest;
}

const core::MemberTable<TextStreamObject>& TextStreamObject::Members() {
  static const auto table =
      core::MemberTable<TextStreamObject>()
          .Method(u"Write", [](TextStreamObject& s, Args args) {
            core::RequireArgs(args, 1, 1);
            s.WriteValue(args[0]);
            return core::Variant();
          })
          .Method(u"WriteLine", [](TextStreamObject& s, Args args) {
            core::RequireArgs(args, 0, 1);
            if (!args.empty() && !args[0].IsMissing()) s.Write(ToStrOrEmpty(args[0]).Str());
            s.Write(u"\r\n");
            return core::Variant();
          })
          .Method(u"WriteBlankLines", [](TextStreamObject& s, Args args) {
            core::RequireArgs(args, 1, 1);
            for (std::int32_t idx = 0; idx < ToLong(args[0]); ++idx) s.Write(u"\r\n");
            return core::Variant();
          })
          .Method(u"ReadLine", [](TextStreamObject& s, Args) { return core::Variant(s.ReadLine()); })
          .Method(u"ReadAll", [](TextStreamObject& s, Args) { return core::Variant(s.ReadAll()); })
          .Method(u"Read", [](TextStreamObject& s, Args args) {
            core::RequireArgs(args, 1, 1);
            std::int32_t count = ToLong(args[0]);
            if (count < 0) Throw(errors::kInvalidCall);
            return core::Variant(s.Read(static_cast<std::size_t>(count)));
          })
          .Method(u"Skip", [](TextStreamObject& s, Args args) {
            core::RequireArgs(args, 1, 1);
            s.RequireRead();
            s.Advance(static_cast<std::size_t>(std::max(0, ToLong(args[0]))));
            return core::Variant();
          })
          .Method(u"SkipLine", [](TextStreamObject& s, Args) {
            s.ReadLine();
            return core::Variant();
          })
          .Property(u"AtEndOfStream", [](TextStreamObject& s, Args) {
            s.RequireRead();
            return core::Variant(s.position_ >= s.text_.size());
          })
          .Property(u"AtEndOfLine", [](TextStreamObject& s, Args) {
            s.RequireRead();
            return core::Variant(s.position_ >= s.text_.size() || s.text_[s.position_] == u'\r' || s.text_[s.position_] == u'\n');
          })
          .Property(u"Line", [](TextStreamObject& s, Args) { return core::Variant(s.line_); })
          .Property(u"Column", [](TextStreamObject& s, Args) { return core::Variant(s.column_); })
          .Method(u"Close", [](TextStreamObject& s, Args) {
            s.Close();
            if (s.mode_ == Mode::Read) s.mode_ = Mode::Write;  // closed: neither reads nor writes
            return core::Variant();
          });
  return table;
}

}  // namespace pelmaris::script

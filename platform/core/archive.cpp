#include "platform/core/archive.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/core/text_codec.h"

// Values are copied byte for byte; the archive format is little-endian.
static_assert(std::endian::native == std::endian::little);

namespace {

// Marks a string whose characters are UTF-16 (written after a first 0xFF length byte).
constexpr std::uint16_t kUnicodeMark = 0xFFFE;

}  // namespace

CArchive::CArchive(CFile* file, unsigned mode, int buffer_size)
    : file_(file),
      loading_((mode & load) != 0),
      no_flush_on_delete_((mode & bNoFlushOnDelete) != 0),
      buffer_(static_cast<std::size_t>(std::max(buffer_size, 16))) {
  if (!file_) AfxThrowInvalidArgException();
}

CArchive::~CArchive() {
  if (!file_ || no_flush_on_delete_) return;
  try {
    Flush();
  } catch (...) {
    // A destructor cannot report: callers that must know whether all bytes were written
    // call Close, which throws. Here the archive is usually being unwound by that error.
  }
}

void CArchive::RequireOpen() const {
  if (!file_) AfxThrowArchiveException(CArchiveException::genericException);
}

void CArchive::RequireStoring() const {
  RequireOpen();
  if (loading_) Throw(CArchiveException::readOnly);
}

void CArchive::RequireLoading() const {
  RequireOpen();
  if (!loading_) Throw(CArchiveException::writeOnly);
}

void CArchive::Throw(int cause) const {
  AfxThrowArchiveException(cause, file_ ? file_->GetFilePath() : CString());
}

void CArchive::Flush() {
  RequireOpen();
  if (loading_) {
    const std::size_t unread = buffer_end_ - buffer_pos_;
    buffer_pos_ = buffer_end_ = 0;
    if (unread > 0) file_->Seek(-static_cast<std::int64_t>(unread), CFile::current);
    return;
  }
  const std::size_t pending = std::exchange(buffer_end_, 0);
  if (pending > 0) file_->Write(buffer_.data(), static_cast<unsigned>(pending));
}

void CArchive::Close() {
  if (!file_) return;
  Flush();
  file_ = nullptr;
}

void CArchive::Abort() {
  file_ = nullptr;
  buffer_pos_ = buffer_end_ = 0;
}

void CArchive::Write(const void* buffer, unsigned count) {
  RequireStoring();
  if (count == 0) return;  // an empty vector's data() may be null, which memcpy must not see
  if (buffer_end_ + count > buffer_.size()) Flush();
  if (count >= buffer_.size()) {
    file_->Write(buffer, count);
    return;
  }
  std::memcpy(buffer_.data() + buffer_end_, buffer, count);
  buffer_end_ += count;
}

unsigned CArchive::Read(void* buffer, unsigned count) {
  RequireLoading();
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    if (buffer_pos_ == buffer_end_) {
      const std::size_t wanted = count - done;
      if (wanted >= buffer_.size()) return static_cast<unsigned>(done + file_->Read(out + done, static_cast<unsigned>(wanted)));
      buffer_pos_ = 0;
      buffer_end_ = file_->Read(buffer_.data(), static_cast<unsigned>(buffer_.size()));
      if (buffer_end_ == 0) break;
    }
    const std::size_t taken = std::min(count - done, buffer_end_ - buffer_pos_);
    std::memcpy(out + done, buffer_.data() + buffer_pos_, taken);
    buffer_pos_ += taken;
    done += taken;
  }
  return static_cast<unsigned>(done);
}

void CArchive::ReadExact(void* buffer, std::uint64_t count) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (count > 0) {
    const auto piece = static_cast<unsigned>(std::min<std::uint64_t>(count, UINT_MAX));
    if (Read(out, piece) != piece) Throw(CArchiveException::endOfFile);
    out += piece;
    count -= piece;
  }
}

std::uint64_t CArchive::Remaining() const {
  const std::uint64_t length = file_->GetLength();
  const std::uint64_t position = file_->GetPosition();
  return (buffer_end_ - buffer_pos_) + (length > position ? length - position : 0);
}

template <class T>
void CArchive::WriteValue(T value) {
  Write(&value, sizeof(T));
}

template <class T>
T CArchive::ReadValue() {
  RequireLoading();
  T value{};
  ReadExact(&value, sizeof(T));
  return value;
}

std::int64_t CArchive::ReadInt64() { return ReadValue<std::int64_t>(); }
void CArchive::WriteInt64(std::int64_t value) { WriteValue(value); }
std::uint32_t CArchive::ReadUInt32() { return ReadValue<std::uint32_t>(); }
void CArchive::WriteUInt32(std::uint32_t value) { WriteValue(value); }

void CArchive::WriteString(const CString& text) {
  const std::uint64_t length = static_cast<std::uint64_t>(text.GetLength());
  WriteValue<std::uint8_t>(0xFF);
  WriteValue<std::uint16_t>(kUnicodeMark);
  if (length < 0xFF) {
    WriteValue(static_cast<std::uint8_t>(length));
  } else if (length < 0xFFFE) {
    WriteValue<std::uint8_t>(0xFF);
    WriteValue(static_cast<std::uint16_t>(length));
  } else {
    WriteValue<std::uint8_t>(0xFF);
    WriteValue<std::uint16_t>(0xFFFF);
    WriteValue(static_cast<std::uint32_t>(length));  // a CString never reaches 0xFFFFFFFF units
  }
  const std::string bytes = pelmaris::core::Utf16ToUtf16LeBytes(text.Str());
  Write(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// Each length form escapes to the next with all bits set; FF then the word FFFE switches to
// UTF-16 characters and starts over with a byte.
CString CArchive::ReadString() {
  bool unicode = false;
  std::uint64_t length = ReadValue<std::uint8_t>();
  if (length == 0xFF) {
    length = ReadValue<std::uint16_t>();
    if (length == kUnicodeMark) {
      unicode = true;
      length = ReadValue<std::uint8_t>();
      if (length == 0xFF) length = ReadValue<std::uint16_t>();
    }
  }
  if (length == 0xFFFF) length = ReadValue<std::uint32_t>();
  if (length == 0xFFFFFFFF) length = ReadValue<std::uint64_t>();

  const std::uint64_t unit_size = unicode ? 2 : 1;
  if (length > Remaining() / unit_size) Throw(CArchiveException::endOfFile);
  if (length > static_cast<std::uint64_t>(INT_MAX)) Throw(CArchiveException::badSchema);
  std::string bytes(static_cast<std::size_t>(length * unit_size), '\0');
  ReadExact(bytes.data(), bytes.size());
  if (unicode) return CString(pelmaris::core::Utf16LeBytesToUtf16(bytes));
  return CString(pelmaris::core::Windows1252ToUtf16(bytes));
}

#define PELMARIS_ARCHIVE_VALUE(Type)                                 \
  CArchive& CArchive::operator<<(Type value) {                       \
    WriteValue(value);                                               \
    return *this;                                                    \
  }                                                                  \
  CArchive& CArchive::operator>>(Type& value) {                      \
    value = ReadValue<Type>();                                       \
    return *this;                                                    \
  }

PELMARIS_ARCHIVE_VALUE(char)
PELMARIS_ARCHIVE_VALUE(std::int8_t)
PELMARIS_ARCHIVE_VALUE(std::uint8_t)
PELMARIS_ARCHIVE_VALUE(std::int16_t)
PELMARIS_ARCHIVE_VALUE(std::uint16_t)
PELMARIS_ARCHIVE_VALUE(char16_t)
PELMARIS_ARCHIVE_VALUE(std::int32_t)
PELMARIS_ARCHIVE_VALUE(std::uint32_t)
PELMARIS_ARCHIVE_VALUE(std::int64_t)
PELMARIS_ARCHIVE_VALUE(std::uint64_t)
PELMARIS_ARCHIVE_VALUE(long long)
PELMARIS_ARCHIVE_VALUE(unsigned long long)
PELMARIS_ARCHIVE_VALUE(float)
PELMARIS_ARCHIVE_VALUE(double)

#undef PELMARIS_ARCHIVE_VALUE

CArchive& CArchive::operator<<(bool value) {
  WriteValue<std::uint8_t>(value ? 1 : 0);
  return *this;
}

CArchive& CArchive::operator>>(bool& value) {
  value = ReadValue<std::uint8_t>() != 0;
  return *this;
}

namespace pelmaris::core {

void StoreArchiveFile(const CString& path, const std::function<void(CArchive&)>& store, int mode) {
  AtomicFile file(path, mode);
  CArchive archive(&file, CArchive::store);
  store(archive);
  archive.Close();
  file.Commit();
}

}  // namespace pelmaris::core

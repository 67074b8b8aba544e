#pragma once
// Binary archives byte-compatible with MFC's: integers and floats little-endian at their
// C++ width (int32_t is 4 bytes, int64_t 8, bool 1), strings in MFC's length-prefixed form.
// Typedefs for Windows names must map to fixed widths (LONG and DWORD to 32-bit types).
// Reading past the end throws CArchiveException(endOfFile); a length longer than what is
// left in the file throws the same before anything is allocated.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"

class CArchive {
 public:
  enum Mode : unsigned { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  // The file must outlive the archive. buffer_size is the write-behind / read-ahead size.
  CArchive(CFile* file, unsigned mode, int buffer_size = 4096);
  // Flushes a store archive that was not closed, unless bNoFlushOnDelete; never throws.
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsLoading() const { return loading_; }
  bool IsStoring() const { return !loading_; }
  CFile* GetFile() const { return file_; }

  // Store: writes buffered bytes to the file. Load: moves the file back to the position
  // of the next unread byte.
  void Flush();
  // Flush and detach from the file (the file stays open).
  void Close();
  // Detach without writing anything further; never throws.
  void Abort();

  // Raw bytes. Read returns fewer bytes than asked only at the end of the file.
  unsigned Read(void* buffer, unsigned count);
  void Write(const void* buffer, unsigned count);

  std::int64_t ReadInt64();
  void WriteInt64(std::int64_t value);
  std::uint32_t ReadUInt32();
  void WriteUInt32(std::uint32_t value);

  // Unicode form on store: FF FE FF, then the length in UTF-16 units (byte < 255, or FF +
  // word < 0xFFFE, or FF FFFF + dword), then UTF-16LE. Load also takes the 8-bit form
  // (same lengths without the FF FE FF mark, Windows-1252 bytes).
  void WriteString(const CString& text);
  CString ReadString();

  CArchive& operator<<(bool value);
  CArchive& operator<<(char value);
  CArchive& operator<<(std::int8_t value);
  CArchive& operator<<(std::uint8_t value);
  CArchive& operator<<(std::int16_t value);
  CArchive& operator<<(std::uint16_t value);
  CArchive& operator<<(char16_t value);
  CArchive& operator<<(std::int32_t value);
  CArchive& operator<<(std::uint32_t value);
  CArchive& operator<<(std::int64_t value);
  CArchive& operator<<(std::uint64_t value);
  CArchive& operator<<(long long value);
  CArchive& operator<<(unsigned long long value);
  CArchive& operator<<(float value);
  CArchive& operator<<(double value);
  CArchive& operator<<(const CString& text) {
    WriteString(text);
    return *this;
  }
  CArchive& operator<<(const char16_t* text) { return *this << CString(text); }
  // A pointer would otherwise turn into bool silently; identities are written as integers.
  template <class T>
  CArchive& operator<<(T* pointer) = delete;

  // Any non-zero byte reads as true.
  CArchive& operator>>(bool& value);
  CArchive& operator>>(char& value);
  CArchive& operator>>(std::int8_t& value);
  CArchive& operator>>(std::uint8_t& value);
  CArchive& operator>>(std::int16_t& value);
  CArchive& operator>>(std::uint16_t& value);
  CArchive& operator>>(char16_t& value);
  CArchive& operator>>(std::int32_t& value);
  CArchive& operator>>(std::uint32_t& value);
  CArchive& operator>>(std::int64_t& value);
  CArchive& operator>>(std::uint64_t& value);
  CArchive& operator>>(long long& value);
  CArchive& operator>>(unsigned long long& value);
  CArchive& operator>>(float& value);
  CArchive& operator>>(double& value);
  CArchive& operator>>(CString& text) {
    text = ReadString();
    return *this;
  }

 private:
  template <class T>
  void WriteValue(T value);
  template <class T>
  T ReadValue();
  // Fills the whole buffer or throws endOfFile.
  void ReadExact(void* buffer, std::uint64_t count);
  // Bytes left to read: what is buffered plus what the file still holds.
  std::uint64_t Remaining() const;
  void RequireOpen() const;
  void RequireStoring() const;
  void RequireLoading() const;
  [[noreturn]] void Throw(int cause) const;

  CFile* file_;
  bool loading_;
  bool no_flush_on_delete_;
  std::vector<std::uint8_t> buffer_;
  std::size_t buffer_pos_ = 0;   // next byte to read (load)
  std::size_t buffer_end_ = 0;   // bytes in buffer_ (load: read ahead; store: pending)
};

namespace pelmaris::core {

// Writes a file through an archive: into a temporary file renamed over path only when store
// ended without an exception, so a failed save leaves the old file as it was. mode as for
// AtomicFile. Throws what store or the file throws.
void StoreArchiveFile(const CString& path, const std::function<void(CArchive&)>& store, int mode = -1);

}  // namespace pelmaris::core

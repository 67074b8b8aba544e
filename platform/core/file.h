#pragma once
// Files with MFC's CFile interface over POSIX descriptors, an in-memory file, a line-wise
// text file, and an atomic save. Failures throw CFileException naming the path.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/exceptions.h"

struct CFileStatus {
  std::int64_t m_ctime = 0;  // seconds since 1970 (status change; a CTime takes these)
  std::int64_t m_mtime = 0;
  std::int64_t m_atime = 0;
  std::uint64_t m_size = 0;
  std::uint8_t m_attribute = 0;  // CFile::Attribute bits
  CString m_szFullName;
};

class CFile {
 public:
  // Same values as MFC. Share modes are accepted and ignored (no mandatory locks here).
  enum OpenFlags : unsigned {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition : unsigned { begin = 0, current = 1, end = 2 };
  enum Attribute : std::uint8_t {
    normal = 0x00,
    readOnly = 0x01,
    hidden = 0x02,
    system = 0x04,
    volume = 0x08,
    directory = 0x10,
    archive = 0x20,
  };

  CFile() = default;
  // Opens or throws CFileException.
  CFile(const CString& path, unsigned flags);
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // false on failure, with the cause in *error when given.
  virtual bool Open(const CString& path, unsigned flags, CFileException* error = nullptr);
  // Returns the bytes read; fewer than asked only at the end of the file.
  virtual unsigned Read(void* buffer, unsigned count);
  virtual void Write(const void* buffer, unsigned count);
  virtual std::uint64_t Seek(std::int64_t offset, unsigned from);
  void SeekToBegin() { Seek(0, begin); }
  std::uint64_t SeekToEnd() { return Seek(0, end); }
  virtual std::uint64_t GetLength() const;
  virtual void SetLength(std::uint64_t length);
  virtual std::uint64_t GetPosition() const;
  virtual void Flush();
  virtual void Close();
  // Closes without throwing.
  virtual void Abort();
  virtual bool IsOpen() const { return fd_ >= 0; }

  CString GetFilePath() const { return path_; }
  // The last component of the path.
  CString GetFileName() const;

  // false when the path does not exist or cannot be examined.
  static bool GetStatus(const CString& path, CFileStatus& status);
  static void Remove(const CString& path);
  static void Rename(const CString& old_path, const CString& new_path);

 protected:
  // Adopts an open descriptor (used by files that create theirs differently).
  void Adopt(int fd, CString path);
  [[noreturn]] void ThrowOsError(int os_error) const;

 private:
  int fd_ = -1;
  CString path_;
};

// A file in memory. Seeking past the end is allowed; a later write fills the gap with zeros.
class CMemFile : public CFile {
 public:
  explicit CMemFile(unsigned grow_bytes = 1024);
  explicit CMemFile(std::vector<std::uint8_t> bytes);

  // Replaces the content with a copy of the bytes and rewinds.
  void Attach(const void* bytes, unsigned size);
  void Attach(std::vector<std::uint8_t> bytes);
  // Hands the content out and leaves the file empty.
  std::vector<std::uint8_t> Detach();
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

  bool Open(const CString& path, unsigned flags, CFileException* error = nullptr) override;
  unsigned Read(void* buffer, unsigned count) override;
  void Write(const void* buffer, unsigned count) override;
  std::uint64_t Seek(std::int64_t offset, unsigned from) override;
  std::uint64_t GetLength() const override { return bytes_.size(); }
  void SetLength(std::uint64_t length) override;
  std::uint64_t GetPosition() const override { return position_; }
  void Flush() override {}
  void Close() override;
  void Abort() override { Close(); }
  bool IsOpen() const override { return true; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

// Text lines. Reading takes UTF-8 (a line that is not valid UTF-8 is read as Windows-1252)
// and ends a line at "\n", dropping a "\r" before it; a UTF-8 byte-order mark at the start
// is skipped. Writing puts UTF-8 and adds no line ends of its own: "\r\n" must be written
// where a file needs it.
class CStdioFile : public CFile {
 public:
  CStdioFile() = default;
  CStdioFile(const CString& path, unsigned flags);

  // false at the end of the file (nothing read).
  bool ReadString(CString& line);
  void WriteString(const CString& text);

  unsigned Read(void* buffer, unsigned count) override;
  void Write(const void* buffer, unsigned count) override;
  std::uint64_t Seek(std::int64_t offset, unsigned from) override;
  std::uint64_t GetPosition() const override;
  void Close() override;
  void Abort() override;

 private:
  // Moves the descriptor back to the logical position and forgets read-ahead bytes.
  void DropReadAhead();
  bool FillReadAhead();

  std::string read_ahead_;
  std::size_t read_pos_ = 0;
};

namespace pelmaris::core {

// Writes every byte to the descriptor, going on after interrupted and partial writes; false
// with errno set when the system refuses more.
bool WriteAll(int fd, const void* bytes, std::size_t count);
inline bool WriteAll(int fd, const std::string& bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }

// A regular file (or a link to one) is at path: false for a folder, a missing or an empty path.
bool FileExists(const CString& path);
// Removes the file at path when there is one. A failure is no error: callers only clear what
// an earlier run may have left, and the next write shows a file that is still in the way.
void RemoveFileIfAny(const CString& path);

// A save that replaces its target only when complete: bytes go to a temporary file in the
// target's folder, which Commit (or Close) renames over the target. Destroying the object
// without a commit (an exception during the save) removes the temporary file and leaves
// the old target untouched.
class AtomicFile : public CFile {
 public:
  // mode: permission bits of the new file; -1 keeps the existing target's bits, or
  // 0666 less the umask for a new file.
  explicit AtomicFile(const CString& target_path, int mode = -1);
  ~AtomicFile() override;

  void Commit();
  void Close() override { Commit(); }
  // Abandons the save.
  void Abort() override;

 private:
  CString temp_path_;
  bool done_ = false;
};

}  // namespace pelmaris::core

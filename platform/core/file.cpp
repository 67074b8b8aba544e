#include "platform/core/file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/core/text_codec.h"

namespace {

// Read and write in pieces below the kernel's per-call limit.
constexpr std::size_t kMaxIoChunk = 1 << 30;

int OpenFlagsFor(unsigned flags) {
  int result = O_CLOEXEC;
  if (flags & CFile::modeReadWrite) {
    result |= O_RDWR;
  } else if (flags & CFile::modeWrite) {
    result |= O_WRONLY;
  } else {
    result |= O_RDONLY;
  }
  if (flags & CFile::modeCreate) {
    result |= O_CREAT;
    if (!(flags & CFile::modeNoTruncate)) result |= O_TRUNC;
  }
  return result;
}

std::string NativePath(const CString& path) { return path.ToUtf8(); }

[[noreturn]] void ThrowFileError(int os_error, const CString& path) {
  AfxThrowFileException(CFileException::OsErrorToCause(os_error), os_error, path);
}

std::uint8_t AttributesOf(const struct stat& info) {
  std::uint8_t attributes = CFile::normal;
  if (S_ISDIR(info.st_mode)) attributes |= CFile::directory;
  if (!(info.st_mode & S_IWUSR)) attributes |= CFile::readOnly;
  return attributes;
}

// Folder of a path including the last "/", or "" for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// ---- CFile ----

CFile::CFile(const CString& path, unsigned flags) {
  CFileException error;
  if (!Open(path, flags, &error)) throw error;
}

CFile::~CFile() { Abort(); }

bool CFile::Open(const CString& path, unsigned flags, CFileException* error) {
  Abort();
  const int fd = ::open(NativePath(path).c_str(), OpenFlagsFor(flags), 0666);
  if (fd < 0) {
    const int os_error = errno;
    if (error) *error = CFileException(CFileException::OsErrorToCause(os_error), os_error, path);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    if (error) *error = CFileException(CFileException::accessDenied, EISDIR, path);
    return false;
  }
  Adopt(fd, path);
  return true;
}

void CFile::Adopt(int fd, CString path) {
  fd_ = fd;
  path_ = std::move(path);
}

void CFile::ThrowOsError(int os_error) const { ThrowFileError(os_error, path_); }

unsigned CFile::Read(void* buffer, unsigned count) {
  if (fd_ < 0) AfxThrowFileException(CFileException::invalidFile, EBADF, path_);
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd_, bytes + done, std::min<std::size_t>(count - done, kMaxIoChunk));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ThrowOsError(errno);
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<unsigned>(done);
}

void CFile::Write(const void* buffer, unsigned count) {
  if (fd_ < 0) AfxThrowFileException(CFileException::invalidFile, EBADF, path_);
  if (!pelmaris::core::WriteAll(fd_, buffer, count)) ThrowOsError(errno);
}

std::uint64_t CFile::Seek(std::int64_t offset, unsigned from) {
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (from > end) AfxThrowFileException(CFileException::badSeek, EINVAL, path_);
  const off_t position = ::lseek(fd_, offset, kWhence[from]);
  if (position < 0) AfxThrowFileException(CFileException::badSeek, errno, path_);
  return static_cast<std::uint64_t>(position);
}

std::uint64_t CFile::GetLength() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) ThrowOsError(errno);
  return static_cast<std::uint64_t>(info.st_size);
}

void CFile::SetLength(std::uint64_t length) {
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) ThrowOsError(errno);
}

std::uint64_t CFile::GetPosition() const {
  const off_t position = ::lseek(fd_, 0, SEEK_CUR);
  if (position < 0) AfxThrowFileException(CFileException::badSeek, errno, path_);
  return static_cast<std::uint64_t>(position);
}

void CFile::Flush() {
  if (fd_ >= 0 && ::fsync(fd_) != 0 && errno != EINVAL) ThrowOsError(errno);
}

void CFile::Close() {
  if (fd_ < 0) return;
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) ThrowOsError(errno);
}

void CFile::Abort() {
  if (fd_ < 0) return;
  ::close(std::exchange(fd_, -1));
}

CString CFile::GetFileName() const {
  const int slash = path_.ReverseFind(u'/');
  return path_.Mid(slash + 1);
}

bool CFile::GetStatus(const CString& path, CFileStatus& status) {
  struct stat info {};
  const std::string native = NativePath(path);
  if (::stat(native.c_str(), &info) != 0) return false;
  status.m_ctime = info.st_ctime;
  status.m_mtime = info.st_mtime;
  status.m_atime = info.st_atime;
  status.m_size = static_cast<std::uint64_t>(info.st_size);
  status.m_attribute = AttributesOf(info);
  char* full = ::realpath(native.c_str(), nullptr);
  status.m_szFullName = full ? CString(full) : path;
  std::free(full);
  return true;
}

void CFile::Remove(const CString& path) {
  if (::unlink(NativePath(path).c_str()) != 0) ThrowFileError(errno, path);
}

void CFile::Rename(const CString& old_path, const CString& new_path) {
  if (::rename(NativePath(old_path).c_str(), NativePath(new_path).c_str()) != 0) ThrowFileError(errno, old_path);
}

// ---- CMemFile ----

CMemFile::CMemFile(unsigned grow_bytes) { (void)grow_bytes; }

CMemFile::CMemFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

void CMemFile::Attach(const void* bytes, unsigned size) {
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  Attach(std::vector<std::uint8_t>(first, first + (bytes ? size : 0)));
}

void CMemFile::Attach(std::vector<std::uint8_t> bytes) {
  bytes_ = std::move(bytes);
  position_ = 0;
}

std::vector<std::uint8_t> CMemFile::Detach() {
  position_ = 0;
  return std::exchange(bytes_, {});
}

bool CMemFile::Open(const CString& path, unsigned flags, CFileException* error) {
  (void)path, (void)flags;
  if (error) *error = CFileException(CFileException::genericException, -1, path);
  return false;  // a memory file has no path to open
}

unsigned CMemFile::Read(void* buffer, unsigned count) {
  if (position_ >= bytes_.size()) return 0;
  const std::size_t available = bytes_.size() - static_cast<std::size_t>(position_);
  const std::size_t taken = std::min<std::size_t>(count, available);
  std::memcpy(buffer, bytes_.data() + position_, taken);
  position_ += taken;
  return static_cast<unsigned>(taken);
}

void CMemFile::Write(const void* buffer, unsigned count) {
  if (count == 0) return;
  const std::uint64_t end_position = position_ + count;
  if (end_position > bytes_.size()) bytes_.resize(static_cast<std::size_t>(end_position));
  std::memcpy(bytes_.data() + position_, buffer, count);
  position_ = end_position;
}

std::uint64_t CMemFile::Seek(std::int64_t offset, unsigned from) {
  const std::int64_t base = from == begin ? 0
                            : from == current ? static_cast<std::int64_t>(position_)
                                              : static_cast<std::int64_t>(bytes_.size());
  if (from > end || base + offset < 0) AfxThrowFileException(CFileException::badSeek, EINVAL);
  position_ = static_cast<std::uint64_t>(base + offset);
  return position_;
}

void CMemFile::SetLength(std::uint64_t length) {
  bytes_.resize(static_cast<std::size_t>(length));
  position_ = std::min(position_, length);
}

void CMemFile::Close() {
  bytes_.clear();
  position_ = 0;
}

// ---- CStdioFile ----

CStdioFile::CStdioFile(const CString& path, unsigned flags) : CFile(path, flags) {}

bool CStdioFile::FillReadAhead() {
  char chunk[4096];
  const unsigned got = CFile::Read(chunk, sizeof(chunk));
  if (got == 0) return false;
  read_ahead_.erase(0, read_pos_);
  read_pos_ = 0;
  read_ahead_.append(chunk, got);
  return true;
}

void CStdioFile::DropReadAhead() {
  const std::size_t unread = read_ahead_.size() - read_pos_;
  read_ahead_.clear();
  read_pos_ = 0;
  if (unread > 0) CFile::Seek(-static_cast<std::int64_t>(unread), current);
}

bool CStdioFile::ReadString(CString& line) {
  const bool at_start = CFile::GetPosition() == read_ahead_.size() && read_pos_ == 0;
  std::size_t newline = std::string::npos;
  while ((newline = read_ahead_.find('\n', read_pos_)) == std::string::npos && FillReadAhead()) {
  }
  if (read_pos_ >= read_ahead_.size()) return false;
  const std::size_t stop = newline == std::string::npos ? read_ahead_.size() : newline;
  std::string_view bytes(read_ahead_.data() + read_pos_, stop - read_pos_);
  if (at_start && bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (bytes.ends_with('\r')) bytes.remove_suffix(1);
  line = CString(pelmaris::core::Utf8ToUtf16(bytes));
  read_pos_ = newline == std::string::npos ? read_ahead_.size() : newline + 1;
  return true;
}

void CStdioFile::WriteString(const CString& text) {
  const std::string bytes = text.ToUtf8();
  Write(bytes.data(), static_cast<unsigned>(bytes.size()));
}

unsigned CStdioFile::Read(void* buffer, unsigned count) {
  const std::size_t buffered = std::min<std::size_t>(count, read_ahead_.size() - read_pos_);
  std::memcpy(buffer, read_ahead_.data() + read_pos_, buffered);
  read_pos_ += buffered;
  return static_cast<unsigned>(buffered) + CFile::Read(static_cast<char*>(buffer) + buffered, count - static_cast<unsigned>(buffered));
}

void CStdioFile::Write(const void* buffer, unsigned count) {
  DropReadAhead();
  CFile::Write(buffer, count);
}

std::uint64_t CStdioFile::Seek(std::int64_t offset, unsigned from) {
  DropReadAhead();
  return CFile::Seek(offset, from);
}

std::uint64_t CStdioFile::GetPosition() const { return CFile::GetPosition() - (read_ahead_.size() - read_pos_); }

void CStdioFile::Close() {
  read_ahead_.clear();
  read_pos_ = 0;
  CFile::Close();
}

void CStdioFile::Abort() {
  read_ahead_.clear();
  read_pos_ = 0;
  CFile::Abort();
}

// ---- AtomicFile ----

namespace pelmaris::core {

bool FileExists(const CString& path) {
  struct stat info {};
  return !path.IsEmpty() && ::stat(NativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void RemoveFileIfAny(const CString& path) {
  if (!path.IsEmpty()) ::unlink(NativePath(path).c_str());
}

bool WriteAll(int fd, const void* bytes, std::size_t count) {
  const auto* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t put = ::write(fd, next, std::min(count, kMaxIoChunk));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    if (put == 0) {
      errno = EIO;  // no progress and no reason given: do not spin
      return false;
    }
    next += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

AtomicFile::AtomicFile(const CString& target_path, int mode) {
  const std::string target = NativePath(target_path);
  const std::string folder = FolderOf(target);
  std::random_device random;
  int fd = -1;
  std::string temp;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + ".~" + std::to_string(random()) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) ThrowFileError(errno, target_path);
  struct stat existing {};
  if (mode < 0 && ::stat(target.c_str(), &existing) == 0) mode = static_cast<int>(existing.st_mode & 07777);
  if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
    const int os_error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    ThrowFileError(os_error, target_path);
  }
  temp_path_ = CString(temp);
  Adopt(fd, target_path);
}

AtomicFile::~AtomicFile() { Abort(); }

// The data reaches the disk before the rename, so a crash leaves either file whole.
void AtomicFile::Commit() {
  if (done_) return;
  try {
    CFile::Flush();
    CFile::Close();
  } catch (...) {
    Abort();
    throw;
  }
  if (::rename(NativePath(temp_path_).c_str(), NativePath(GetFilePath()).c_str()) != 0) {
    const int os_error = errno;
    Abort();
    ThrowFileError(os_error, GetFilePath());
  }
  done_ = true;
  const std::string folder = FolderOf(NativePath(GetFilePath()));
  const int folder_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);  // best effort: the rename is already visible
    ::close(folder_fd);
  }
}

void AtomicFile::Abort() {
  if (done_) return;
  done_ = true;
  CFile::Abort();
  ::unlink(NativePath(temp_path_).c_str());
}

}  // namespace pelmaris::core

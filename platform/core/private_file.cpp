#include "platform/core/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/core/file.h"

namespace pelmaris::core {

namespace {

constexpr mode_t kOwnerOnly = 0600;

// Makes the open file owner-only (the mode given to open applies only to a new file), writes
// bytes and closes it; false with errno set when a step fails.
bool MakePrivateAndWrite(int fd, std::string_view bytes) {
  const bool written = ::fchmod(fd, kOwnerOnly) == 0 && WriteAll(fd, bytes.data(), bytes.size());
  const int error = errno;
  ::close(fd);
  errno = error;
  return written;
}

}  // namespace

bool WritePrivateFile(const CString& path, std::string_view bytes) {
  const int fd = ::open(path.ToUtf8().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kOwnerOnly);
  return fd >= 0 && MakePrivateAndWrite(fd, bytes);
}

void WritePrivateFileOrThrow(const CString& path, std::string_view bytes) {
  if (WritePrivateFile(path, bytes)) return;
  const int error = errno;
  AfxThrowFileException(CFileException::OsErrorToCause(error), error, path);
}

bool WriteNewPrivateFile(const CString& path, std::string_view bytes) {
  const std::string native = path.ToUtf8();
  const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kOwnerOnly);
  if (fd < 0) return false;
  if (MakePrivateAndWrite(fd, bytes)) return true;
  const int error = errno;
  ::unlink(native.c_str());
  errno = error;
  return false;
}

}  // namespace pelmaris::core

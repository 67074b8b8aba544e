#include "platform/core/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/exceptions.h"
#include "platform/core/file.h"

namespace pelmaris::core {

namespace {

constexpr mode_t kOwnerOnly = 0600;

}  // namespace

bool WritePrivateFile(const CString& path, std::string_view bytes) {
  const int fd = ::open(path.ToUtf8().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kOwnerOnly);
  if (fd < 0) return false;
  // The mode given to open applies only to a new file.
  const bool written = ::fchmod(fd, kOwnerOnly) == 0 && WriteAll(fd, bytes.data(), bytes.size());
  const int error = errno;
  ::close(fd);
  errno = error;
  return written;
}

void WritePrivateFileOrThrow(const CString& path, std::string_view bytes) {
  if (WritePrivateFile(path, bytes)) return;
  const int error = errno;
  AfxThrowFileException(CFileException::OsErrorToCause(error), error, path);
}

}  // namespace pelmaris::core

/*
 * Appends a text to a log file that is opened and closed again on each call, and reports a failure
 * on standard error instead of returning it.
 */
#include "dashboard/engine/AppendToLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/file.h"

namespace {

void SayLost(const CString& log_path, int code) {
  std::fprintf(stderr, "Could not write to the log \"%s\": %s\n", log_path.ToUtf8().c_str(), std::strerror(code));
}

}  // namespace

void AppendToLog(const CString& log_path, const CString& text) {
  if (log_path.IsEmpty()) return;
  const int fd = ::open(log_path.ToUtf8().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    SayLost(log_path, errno);
    return;
  }
  const bool written = pelmaris::core::WriteAll(fd, text.ToUtf8());
  // Saved before close can overwrite errno, so a failed write is reported with its own reason, and
  // just once even when close fails too.
  const int code = errno;
  if (::close(fd) != 0 && written) SayLost(log_path, errno);
  if (!written) SayLost(log_path, code);
}

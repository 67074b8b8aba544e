#include "platform/core/file_size_limit.h"

#include <csignal>

namespace pelmaris::core {

void FailWritesPastFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace pelmaris::core

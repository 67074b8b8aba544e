#include "platform/core/proc_stat.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pelmaris::core {
namespace {

// Fields after the name: state is the first, the start time the twentieth.
constexpr int kStartTimeField = 20;

}  // namespace

std::optional<ProcStat> ReadProcStat(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // The name is in parentheses and may itself hold blanks and parentheses.
  const size_t open = line.find('(');
  const size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 4 > line.size()) return std::nullopt;
  ProcStat stat;
  stat.comm = line.substr(open + 1, close - open - 1);
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  for (int field_idx = 1; field_idx <= kStartTimeField && fields >> field; ++field_idx) {
    if (field_idx == 1) stat.state = field[0];
    if (field_idx == 2) stat.parent = static_cast<pid_t>(std::atol(field.c_str()));
    if (field_idx == kStartTimeField) stat.start_time = std::strtoull(field.c_str(), nullptr, 10);
  }
  return stat;
}

}  // namespace pelmaris::core

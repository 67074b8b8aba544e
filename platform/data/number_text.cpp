#include "platform/data/number_text.h"

#include <charconv>

namespace pelmaris::data {

std::string NumberText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  return std::string(buffer, result.ptr);
}

}  // namespace pelmaris::data

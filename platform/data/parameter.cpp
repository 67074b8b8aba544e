#include "platform/data/parameter.h"

#include "platform/core/cstring.h"

namespace pelmaris::data {

std::u16string ParameterLabel(std::u16string_view name, size_t index) {
  if (!name.empty()) return u"\"" + std::u16string(name) + u"\"";
  return FormatString(u"%u", {index + 1}).Str();
}

}  // namespace pelmaris::data

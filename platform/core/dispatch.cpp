#include "platform/core/dispatch.h"

namespace pelmaris::core {

DispatchError::DispatchError(std::int32_t number, CString description, CString source)
    : std::runtime_error(description.ToUtf8()),
      number_(number),
      description_(std::move(description)),
      source_(std::move(source)) {}

std::u16string FoldMemberName(std::u16string_view name) {
  std::u16string folded(name);
  for (char16_t& ch : folded) {
    if ((ch >= u'A' && ch <= u'Z') || (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7)) ch = static_cast<char16_t>(ch + 32);
  }
  return folded;
}

void RequireArgs(std::span<Variant> args, std::size_t min_count, std::size_t max_count) {
  if (args.size() < min_count || args.size() > max_count) {
    throw DispatchError(dispatch_errors::kWrongArgCount, u"Wrong number of arguments or invalid property assignment");
  }
}

}  // namespace pelmaris::core

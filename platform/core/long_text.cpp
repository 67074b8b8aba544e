#include "platform/core/long_text.h"

#include <sys/mman.h>

#include <cstdint>

namespace pelmaris::core {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// Only whole huge pages inside the text's own room; a refusal leaves the small pages.
template <class Text>
void ReserveInHugePages(Text& text, std::size_t length) {
  text.reserve(length);
  const auto start = reinterpret_cast<std::uintptr_t>(text.data());
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + text.capacity() * sizeof(typename Text::value_type)) & ~(kHugePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

void ReserveLongText(std::u16string& text, std::size_t length) { ReserveInHugePages(text, length); }

void ReserveLongText(std::string& text, std::size_t length) { ReserveInHugePages(text, length); }

}  // namespace pelmaris::core

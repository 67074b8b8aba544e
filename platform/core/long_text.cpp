#include "platform/core/long_text.h"

#include <sys/mman.h>

#include <cstdint>

namespace pelmaris::core {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

}  // namespace

void ReserveLongText(std::u16string& text, std::size_t length) {
  text.reserve(length);
  const auto start = reinterpret_cast<std::uintptr_t>(text.data());
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + text.capacity() * sizeof(char16_t)) & ~(kHugePage - 1);
  // Only whole huge pages inside the text's own room; a refusal leaves the small pages.
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace pelmaris::core

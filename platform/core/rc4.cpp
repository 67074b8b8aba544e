#include "platform/core/rc4.h"

#include <string>
#include <utility>

#include "platform/core/md5.h"
#include "platform/core/text_codec.h"

namespace pelmaris::core {

Rc4::Rc4(std::span<const uint8_t> key) {
  for (int idx = 0; idx < 256; ++idx) state_[idx] = static_cast<uint8_t>(idx);
  if (key.empty()) return;  // callers always pass a key; this only guards the modulo below
  uint8_t j = 0;
  for (int idx = 0; idx < 256; ++idx) {
    j = static_cast<uint8_t>(j + state_[idx] + key[idx % key.size()]);
    std::swap(state_[idx], state_[j]);
  }
}

void Rc4::Apply(std::span<uint8_t> data) {
  for (uint8_t& byte : data) {
    ++i_;
    j_ = static_cast<uint8_t>(j_ + state_[i_]);
    std::swap(state_[i_], state_[j_]);
    byte ^= state_[static_cast<uint8_t>(state_[i_] + state_[j_])];
  }
}

std::array<uint8_t, 16> DeriveRc4KeyFromPassPhrase(std::u16string_view pass_phrase) {
  const std::string bytes = Utf16ToUtf16LeBytes(pass_phrase);
  return Md5::Of({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace pelmaris::core

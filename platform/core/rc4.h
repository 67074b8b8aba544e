#pragma once
// RC4 stream cipher, and the key CryptoAPI derives for it from a pass phrase; both exist so that
// passwords stored in that scheme read back. Not for new security uses.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace pelmaris::core {

class Rc4 {
 public:
  explicit Rc4(std::span<const uint8_t> key);
  // Encrypts or decrypts in place (the same operation), continuing the key stream.
  void Apply(std::span<uint8_t> data);

 private:
  std::array<uint8_t, 256> state_{};
  uint8_t i_ = 0;
  uint8_t j_ = 0;
};

// The RC4 key that CryptDeriveKey gives for an MD5 hash of the pass phrase's UTF-16LE code units
// (no terminator) on the default full-RSA provider: 128 bits, no salt, which is the whole digest.
std::array<uint8_t, 16> DeriveRc4KeyFromPassPhrase(std::u16string_view pass_phrase);

}  // namespace pelmaris::core

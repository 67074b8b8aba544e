#pragma once
// MD5 message digest (RFC 1321). Used to derive the key of stored passwords, not for security.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pelmaris::core {

using Md5Digest = std::array<uint8_t, 16>;

class Md5 {
 public:
  Md5();
  void Update(std::span<const uint8_t> data);
  // Ends the message and returns its digest; the object starts over afterwards.
  Md5Digest Finish();

  static Md5Digest Of(std::span<const uint8_t> data);

 private:
  void Reset();
  void Transform(const uint8_t* block);

  std::array<uint32_t, 4> state_{};
  std::array<uint8_t, 64> buffer_{};
  uint64_t length_ = 0;  // bytes hashed so far
};

}  // namespace pelmaris::core

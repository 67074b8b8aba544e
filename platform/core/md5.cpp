#include "platform/core/md5.h"

#include <cstring>

namespace pelmaris::core {
namespace {

// Per-round shift amounts and the sine-derived constants of the algorithm.
constexpr uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

uint32_t RotateLeft(uint32_t value, uint32_t bits) { return value << bits | value >> (32 - bits); }

}  // namespace

Md5::Md5() { Reset(); }

void Md5::Reset() {
  state_ = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  length_ = 0;
}

void Md5::Transform(const uint8_t* block) {
  uint32_t words[16];
  for (int word_idx = 0; word_idx < 16; ++word_idx) {
    const uint8_t* p = block + word_idx * 4;
    words[word_idx] = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (uint32_t step = 0; step < 64; ++step) {
    uint32_t mixed;
    uint32_t word_idx;
    if (step < 16) {
      mixed = (b & c) | (~b & d);
      word_idx = step;
    } else if (step < 32) {
      mixed = (d & b) | (~d & c);
      word_idx = (5 * step + 1) % 16;
    } else if (step < 48) {
      mixed = b ^ c ^ d;
      word_idx = (3 * step + 5) % 16;
    } else {
      mixed = c ^ (b | ~d);
      word_idx = (7 * step) % 16;
    }
    uint32_t rotated = RotateLeft(a + mixed + kSine[step] + words[word_idx], kShift[step]);
    a = d;
    d = c;
    c = b;
    b += rotated;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5::Update(std::span<const uint8_t> data) {
  if (data.empty()) return;
  std::size_t used = length_ % 64;
  length_ += data.size();
  std::size_t pos = 0;
  if (used > 0) {
    std::size_t take = std::min(data.size(), 64 - used);
    std::memcpy(buffer_.data() + used, data.data(), take);
    pos = take;
    if (used + take < 64) return;
    Transform(buffer_.data());
  }
  for (; pos + 64 <= data.size(); pos += 64) Transform(data.data() + pos);
  if (pos < data.size()) std::memcpy(buffer_.data(), data.data() + pos, data.size() - pos);
}

Md5Digest Md5::Finish() {
  uint64_t bit_length = length_ * 8;
  // Padding: one 1 bit, zeros up to 56 mod 64 bytes, then the bit length little-endian.
  uint8_t padding[72] = {0x80};
  std::size_t pad_length = (length_ % 64 < 56 ? 56 : 120) - length_ % 64;
  for (int byte_idx = 0; byte_idx < 8; ++byte_idx) {
    padding[pad_length + byte_idx] = static_cast<uint8_t>(bit_length >> (8 * byte_idx));
  }
  Update(std::span<const uint8_t>(padding, pad_length + 8));
  Md5Digest digest;
  for (int word_idx = 0; word_idx < 4; ++word_idx) {
    for (int byte_idx = 0; byte_idx < 4; ++byte_idx) {
      digest[word_idx * 4 + byte_idx] = static_cast<uint8_t>(state_[word_idx] >> (8 * byte_idx));
    }
  }
  Reset();
  return digest;
}

Md5Digest Md5::Of(std::span<const uint8_t> data) {
  Md5 md5;
  md5.Update(data);
  return md5.Finish();
}

}  // namespace pelmaris::core
